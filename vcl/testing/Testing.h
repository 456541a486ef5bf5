#pragma once
// Drives the platform layer's real widgets from tests, the way a user would,
// without the tests seeing any type of the platform: clicks, keys, menu
// actions, the event loop, and what the windows show. Each backend defines
// it (the desktop's: vcl/qt/QtTesting.cpp).

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vcl::drive {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

/// A left click at the middle of the control, through the platform's input events.
void Click(TControl& control);

/// Queues `count` left clicks at the middle of the control all at once, the
/// way a flood of input reaches the event loop, and returns before any is
/// delivered: the loop (ProcessEvents) hands them out as fast as it can.
void PostClicks(TControl& control, int count);

/// Presses and releases a key (a classic virtual key code: 9 Tab, 32 Space,
/// 112 F1) in the form's window, as a keyboard would deliver it.
void PressKey(TForm& form, int virtualKey);

/// The name of the form's control that has the keyboard focus, or "".
std::string FocusedControl(TForm& form);

/// Chooses the item the way the menu bar does when the user picks it.
void ChooseMenuItem(TMenuItem& item);

/// The captions of the window's menu bar, and of one item's submenu.
std::vector<std::string> MenuBarCaptions(TForm& form);
std::vector<std::string> SubmenuCaptions(TMenuItem& item);
/// The item's shortcut as the platform shows it, e.g. "F1", or "".
std::string ShortcutText(TMenuItem& item);

/// Shows the form and waits until its window is the active one, so that
/// keys reach it.
bool ShowAndActivate(TForm& form);

/// Runs the event loop for the given time, timers included.
void ProcessEvents(int milliseconds);

std::string WindowTitle(TForm& form);
/// The client area below the menu bar, in screen pixels.
Rect ClientArea(TForm& form);
/// Where the control's widget sits in the client area, and whether it shows.
Rect ControlArea(TControl& control);
bool ControlVisible(TControl& control);
/// The family and pixel size of the font a label or button draws with.
std::string FontFamily(TControl& control);
int FontPixelSize(TControl& control);

/// Runs `action`; every message box that opens meanwhile is read and closed.
/// Returns their texts in order.
std::vector<std::string> CaptureMessageBoxes(const std::function<void()>& action);

/// What the control's widget shows on screen, grabbed as the platform would
/// paint it: 0x00RRGGBB pixels, row by row.
std::vector<std::uint32_t> GrabControl(TControl& control, int& width, int& height);

/// What the program's help window shows, as text; nothing unless one is on show.
std::optional<std::string> HelpWindowText();

} // namespace vcl::drive
