#pragma once
// The platform layer's boundary: everything the shared body of vcl/ asks of
// a window system, and nothing more. A backend is one folder beside this one
// (vcl/qt/ for the desktop, vcl/web/ for the browser) that implements every
// entry point below; the build picks one with KESTAVIN_BACKEND.
//
// The body keeps the logic: it reads the form definition, computes the client
// area from the classic frame, orders the tab stops, decodes shortcuts, keeps
// the help viewer's history and decides which links it follows, shows one
// exception box at a time and catches every exception a handler throws. A
// peer only does what its platform must: make a widget, move it, show text
// and pixels, and report the user's clicks back through the callbacks it was
// made with. Callbacks run on the platform's event loop and may throw
// nothing (the body catches before it returns).
//
// Besides these, a backend defines the picture files of vcl/BitmapFile.h
// (for the frames tool and the tests) and the test driver of
// vcl/testing/Testing.h; a build that links neither may leave them out.

#include "vcl/Bitmap.h"
#include "vcl/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcl::backend {

// ---------------------------------------------------------------------------
// Controls. A peer owns its platform widget and takes it down with it.

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    /// Position and size in the owning form's client area, in pixels.
    /// A form's own peer reads it differently (see FormPeer).
    virtual void SetBounds(int left, int top, int width, int height) = 0;
    virtual void SetFocus() = 0;
    /// What assistive technology says for the control: `name` (empty: the
    /// control's own caption, or none) and `description`, read after it. An
    /// image with a name is a picture to it. Called only with new text; the
    /// platform tells its assistive technology of the change.
    virtual void SetAccessibleText(const std::string& name, const std::string& description) = 0;
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

/// One line of plain text (never markup), top left aligned, no margins.
class LabelPeer : public ControlPeer {
public:
    virtual void SetCaption(const std::string& text) = 0;
    /// Face, size and style as the font says, drawn in ColorToRGB(font.Color).
    virtual void SetFont(const TFont& font) = 0;
    /// The advance and line height of `text` in the font last set.
    virtual TextExtent MeasureText(const std::string& text) const = 0;
};

/// A push button that takes the focus by Tab and by click; Space and Enter
/// click the focused one, as on the classic platform. A click runs the
/// callback it was made with.
class ButtonPeer : public ControlPeer {
public:
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetFont(const TFont& font) = 0;
};

/// Shows a bitmap 1:1 (nearest pixel on a scaled screen, never smoothed),
/// read through the accessor it was made with; without a bitmap, the
/// background colour.
class ImagePeer : public ControlPeer {
public:
    /// The bitmap's pixels changed: show them again soon. Called after every
    /// canvas call, so many times a frame; one repaint is enough.
    virtual void Invalidate() = 0;
    /// Memory for the bitmap's pixels that the display reads where they are
    /// drawn, asked once, when the bitmap is made; null (the default): the
    /// bitmap keeps its own and the peer copies from there.
    virtual std::unique_ptr<PixelStore> CreatePixelStore(int width, int height)
    {
        (void)width;
        (void)height;
        return nullptr;
    }
};

// ---------------------------------------------------------------------------
// Menus.

/// A decoded shortcut; virtualKey 0 means none. The body has checked that
/// the key is one of those IsValidShortCut accepts.
struct KeyStroke {
    int virtualKey = 0; // a classic virtual key code: 112 is F1
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

/// An item of a menu bar or of a submenu. Choosing it runs the callback it
/// was made with.
class MenuItemPeer {
public:
    virtual ~MenuItemPeer() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetShortCut(const KeyStroke& key) = 0;
    /// Appends `child` to this item's submenu, made on the first call.
    virtual void Add(MenuItemPeer& child) = 0;
    /// The item is one of a set of choices, checked or not, as assistive
    /// technology is told; the menu looks as it did.
    virtual void SetAccessibleChecked(bool checked) = 0;
};

// ---------------------------------------------------------------------------
// Forms.

/// A top-level window: a menu bar on top, the client area below it.
/// SetBounds places the window's outer top left corner on the screen and
/// gives the client area's size (the body takes the classic frame off).
/// Closing the window, by the user or by Close, runs the callback it was
/// made with.
class FormPeer : public ControlPeer {
public:
    virtual void SetCaption(const std::string& text) = 0;
    /// The client area's background, 0x00RRGGBB.
    virtual void SetColor(std::uint32_t rgb) = 0;
    /// A menu bar of these items, left to right (none: an empty bar).
    virtual void ShowMenuBar(const std::vector<MenuItemPeer*>& items) = 0;
    virtual void HideMenuBar() = 0;
    /// Puts a control into the client area at its bounds and shows it.
    virtual void AddControl(ControlPeer& control, int left, int top, int width, int height) = 0;
    /// Tab and Shift+Tab move through these controls in this order.
    virtual void SetTabOrder(const std::vector<ControlPeer*>& order) = 0;
    /// Shows the window and raises it over the others.
    virtual void Show() = 0;
    virtual void Close() = 0;
    virtual bool Visible() const = 0;
    /// Has assistive technology say `text` once, politely: after what it is
    /// saying now, without moving the focus. The answer to a command whose
    /// effect is only seen (a picture that changed).
    virtual void Announce(const std::string& text) = 0;
};

// ---------------------------------------------------------------------------
// Timers.

/// The platform's most precise timer; each tick runs the callback it was
/// made with, through the event loop.
class TimerPeer {
public:
    virtual ~TimerPeer() = default;
    /// Ticks every `milliseconds` (> 0) from now on.
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
};

// ---------------------------------------------------------------------------
// The help viewer's window. What it shows, where its links lead and its
// history are the body's (vcl/HelpViewer.cpp).

/// One page of help as the window shows it. Which links lead anywhere is the
/// body's to say: a window follows only `links`, each the destination as the
/// author wrote it, and shows every other link as it is, leading nowhere.
struct HelpPage {
    std::string title; // the window's caption
    // The topic's document (vcl/HelpDocument.h): HTML of a few tags and no
    // attribute but a live link's href="#id", a dead link's class
    // "kv-help-deadlink", a task item's class "checked" or "unchecked", a
    // list's start and a cell's align; all text escaped.
    std::string html;
    std::vector<std::string> links;
    bool canGoBack = false;
};

struct HelpWindowEvents {
    /// The reader chose one of the page's `links`.
    std::function<void(const std::string& link)> linkChosen;
    std::function<void()> backChosen; // the back button or its shortcut
};

/// A window of its own with a back button over the page. It shows the page's
/// document and loads no resource at all (no image, no file, nothing from
/// the network); Escape closes it.
class HelpWindowPeer {
public:
    virtual ~HelpWindowPeer() = default;
    virtual void ShowPage(const HelpPage& page) = 0;
    /// Shows the window, raises it and gives it the keyboard.
    virtual void Present() = 0;
    virtual bool Visible() const = 0;
};

// ---------------------------------------------------------------------------
// Factories: each backend defines them.

std::unique_ptr<FormPeer> CreateFormPeer(std::function<void()> onClosed);
std::unique_ptr<LabelPeer> CreateLabelPeer();
std::unique_ptr<ButtonPeer> CreateButtonPeer(std::function<void()> onClick);
std::unique_ptr<ImagePeer> CreateImagePeer(std::function<const TBitmap*()> bitmap);
std::unique_ptr<MenuItemPeer> CreateMenuItemPeer(std::function<void()> onChosen);
std::unique_ptr<TimerPeer> CreateTimerPeer(std::function<void()> onTick);
std::unique_ptr<HelpWindowPeer> CreateHelpWindowPeer(HelpWindowEvents events);

// ---------------------------------------------------------------------------
// The application.

/// Starts the platform, unless a host (a test program) already has. Without
/// a display it writes one line on standard error and ends the process with
/// exit status 1, never with a core dump.
void StartPlatform();

/// Whether windows and message boxes can be shown (else messages go to
/// standard error).
bool CanShowWindows();

/// Runs the event loop until QuitEventLoop, or until the last window closes.
/// Application->Run then takes the windows and the platform down, so a
/// platform whose loop is the page's must not return from it.
void RunEventLoop();
void QuitEventLoop();

/// Takes down what StartPlatform started, once the windows are gone.
void StopPlatform();

/// The icon of all the program's windows, from the bytes of a PNG image;
/// false, leaving the platform's icon, when they are no image.
bool SetProgramIcon(const char* png, std::size_t size);

enum class MessageKind {
    Error,   // an exception: a box of its own
    Warning, // the help's failures: over the active window
};

/// A modal message box with one button. `onClosed` (may be empty) runs once
/// the user has closed it: before ShowMessageBox returns on a platform whose
/// boxes block (Qt's run an event loop of their own), later on one whose
/// boxes do not (a page's dialog).
void ShowMessageBox(MessageKind kind, const std::string& title, const std::string& text,
                    std::function<void()> onClosed);

/// The folder the program's executable is in, or nothing before the
/// platform is started.
std::optional<std::string> ProgramFolder();

/// A file or folder of the program's as a message names it: where the user
/// can find it (a page's files by their web address, not by where the page
/// put them for the program).
std::string DisplayName(const std::string& path);

/// Runs `then` once the files that the platform is still bringing in for
/// the program have arrived or failed to (a page's help file comes over the
/// network while the program already runs; the page waits for it a bounded
/// time): at once when none is on its way, as always on the desktop.
void WhenFilesArrive(std::function<void()> then);

/// How a file that the platform brings in for the program fared on its way
/// (a page's help file, over the network): on the desktop, always well. A
/// file that did not come well may still be in its place as the copy kept
/// from an earlier visit, which the program's reader accepted then.
struct FileDelivery {
    enum class Trouble {
        None,        // it came as the server has it now
        NoAnswer,    // the server did not answer in time
        Unreachable, // no connection to the server
        Status,      // the server answered `status` (not a 404)
        Rejected,    // it came, and the program's reader refused it: `reason`
        NotStored,   // it came and could not be put in place: `reason`
    };
    Trouble trouble = Trouble::None;
    int status = 0;
    std::string reason;
    bool savedCopy = false; // what is in its place is the copy kept earlier
};
FileDelivery DeliveryOf(const std::string& path);

// ---------------------------------------------------------------------------
// Text.

/// A text cell as bitmap pixels (0xFFRRGGBB), rows top to bottom.
struct TextCell {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

/// TextOut's cell for `text`: the advance wide and the font's line high,
/// filled with `back`, glyphs in `color` on the baseline, not antialiased.
/// Empty when the platform has no fonts (not started). The body caches the
/// cells and copies them into the bitmap.
TextCell RenderTextCell(const TFont& font, TColor color, TColor back, const std::string& text);

} // namespace vcl::backend
