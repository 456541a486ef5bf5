#pragma once
// Where a window opens on its screen.

namespace vcl {

/// A rectangle of the screen, in its logical pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

/// Where a window designed at `window` opens on a screen whose usable area
/// is `screen`: at its designed place where the whole window fits there;
/// else moved, along each axis, just far enough to lie on the screen, and
/// where it is longer than the screen, from the screen's left or top edge,
/// so that its top left corner, where the menu is, is always in reach.
ScreenRect KeepOnScreen(ScreenRect window, ScreenRect screen);

} // namespace vcl
