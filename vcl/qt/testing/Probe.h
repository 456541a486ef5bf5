#pragma once
// What the benchmark's counted build of the program (bench/CountedMain.cpp)
// and the image tests watch from inside: the timer events, the images drawn
// on, the pictures shown. Only programs linked with the test support
// library (vcl_testing) have a watcher; there each hook is a test of one
// pointer while none is set.

#include "vcl/qt/ImageDisplay.h"

namespace vcl::probe {

class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void TimerEventBegins() = 0;
    virtual void TimerEventEnds() = 0;
    /// An image's canvas changed pixels.
    virtual void ImageChanged() = 0;
    /// An image's bitmap went to the screen.
    virtual void PictureShown(detail::DisplayPath path) = 0;
};

/// Set before the platform starts; null otherwise.
extern Watcher* watcher;

} // namespace vcl::probe
