#pragma once
// Opt-in figures of the running program for its whole-program measurement:
// with KESTAVIN_STATS=<file> in the environment the platform counts timer
// events, the ones among them that drew, and image paints, notes when the
// first picture reached the screen, and writes a summary to <file> when the
// program ends. KESTAVIN_STATS_SECONDS=<n> also ends it n seconds after the
// first picture. Without KESTAVIN_STATS every hook is a test of one flag.

namespace vcl::stats {

namespace detail {
extern bool enabled;
void timerEventBegins();
void timerEventEnds();
void canvasChanged();
void imagePainted();
} // namespace detail

/// Reads the environment; called once the platform runs.
void Start();

/// Counts one timer event for as long as it lives, and whether it drew.
struct TimerEvent {
    TimerEvent()
    {
        if (detail::enabled)
            detail::timerEventBegins();
    }
    ~TimerEvent()
    {
        if (detail::enabled)
            detail::timerEventEnds();
    }
    TimerEvent(const TimerEvent&) = delete;
    TimerEvent& operator=(const TimerEvent&) = delete;
};

inline void CanvasChanged()
{
    if (detail::enabled)
        detail::canvasChanged();
}

/// An image with a bitmap has been painted into its window.
inline void ImagePainted()
{
    if (detail::enabled)
        detail::imagePainted();
}

} // namespace vcl::stats
