#pragma once
// What the benchmark's counted build of the program (bench/CountedMain.cpp)
// watches from inside: the timer events, the images drawn on, the pictures
// shown. The program itself installs no watcher, so it reads no setting and
// writes nothing for it; each hook is then a test of one pointer.

#include "ImageDisplay.h"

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

/// Set by the counted build before the platform starts; null otherwise.
inline Watcher* watcher = nullptr;

/// Tells the watcher of one timer event for as long as it lives.
struct TimerEvent {
    TimerEvent()
    {
        if (watcher)
            watcher->TimerEventBegins();
    }
    ~TimerEvent()
    {
        if (watcher)
            watcher->TimerEventEnds();
    }
    TimerEvent(const TimerEvent&) = delete;
    TimerEvent& operator=(const TimerEvent&) = delete;
};

inline void ImageChanged()
{
    if (watcher)
        watcher->ImageChanged();
}

inline void PictureShown(detail::DisplayPath path)
{
    if (watcher)
        watcher->PictureShown(path);
}

} // namespace vcl::probe
