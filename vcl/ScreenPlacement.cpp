#include "ScreenPlacement.h"

#include <algorithm>

namespace vcl {

namespace {

// The start of a span of `length` moved into [start, start + room).
int IntoSpan(int at, int length, int start, int room)
{
    if (length >= room)
        return start;
    return std::clamp(at, start, start + room - length);
}

} // namespace

ScreenRect KeepOnScreen(ScreenRect window, ScreenRect screen)
{
    window.left = IntoSpan(window.left, window.width, screen.left, screen.width);
    window.top = IntoSpan(window.top, window.height, screen.top, screen.height);
    return window;
}

} // namespace vcl
