#pragma once
// The Qt backend's seam for the benchmark's counted build of the program
// (bench/CountedMain.cpp): the timer events, the images drawn on, the
// pictures shown. The program's side does nothing (seam/ProgramSide.cpp);
// the counted build watches through the tests' side (testing/Probe.h).

#include "vcl/qt/ImageDisplay.h"

namespace vcl::probe {

void TimerEventBegins();
void TimerEventEnds();
/// An image's canvas changed pixels.
void ImageChanged();
/// An image's bitmap went to the screen.
void PictureShown(detail::DisplayPath path);

/// Tells of one timer event for as long as it lives.
struct TimerEvent {
    TimerEvent() { TimerEventBegins(); }
    ~TimerEvent() { TimerEventEnds(); }
    TimerEvent(const TimerEvent&) = delete;
    TimerEvent& operator=(const TimerEvent&) = delete;
};

} // namespace vcl::probe
