#pragma once
// A private X server (Xvfb) for one test, with a session bus of its own as a
// desktop session has, and what a user does on it: look at the screen, move
// the pointer, click, press keys. The test sees windows
// the way a window manager would: top-level windows, their titles and
// properties.

#include "Process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// Pixels 0x00RRGGBB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    Image Crop(int x, int y, int w, int h) const;
    bool operator==(const Image&) const = default;
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

using WindowId = unsigned long;

class XServer {
public:
    /// Starts Xvfb with one screen of `screenSize` pixels ("1280x1024") on
    /// a display number it picks itself (so that tests can run side by side)
    /// and connects to it, and a session bus whose socket lies in
    /// `logFolder`. Throws std::runtime_error when that fails.
    explicit XServer(const std::filesystem::path& logFolder, const std::string& screenSize = "1280x1024");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    /// ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

    /// The environment a program started by a user on this display has: the
    /// display, the session's bus, and none of the test's own platform
    /// choices.
    Environment ProgramEnvironment(const std::filesystem::path& runtimeDir) const;

    /// Top-level windows that are mapped and viewable, bottom to top.
    std::vector<WindowId> ViewableWindows();
    /// The title a window manager shows (_NET_WM_NAME, else WM_NAME).
    std::string Title(WindowId window);
    Geometry WindowGeometry(WindowId window);
    bool IsOverrideRedirect(WindowId window);
    /// A property of 32-bit items (CARDINAL, ATOM ...), or empty.
    std::vector<unsigned long> Property32(WindowId window, const char* name);

    /// Polls until a viewable window satisfies `match`, at most `timeoutMs`.
    std::optional<WindowId> WaitForWindow(const std::function<bool(WindowId)>& match, int timeoutMs = 30000);
    std::optional<WindowId> WaitForWindowTitled(const std::string& title, int timeoutMs = 30000);

    /// What the screen shows in the rectangle (root window coordinates).
    Image Screenshot(const Geometry& area);

    void MovePointer(int x, int y);
    /// A left click at the screen position, by the X server's input path.
    void Click(int x, int y);
    /// Presses and releases the key with this keysym name ("F1").
    void PressKey(const char* keysymName);

private:
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> bus_;
    std::string display_;
    std::string busAddress_;
    void* connection_ = nullptr; // Display*, kept out of this header
};

/// Sleeps a little between polls of the screen.
void Pause(int milliseconds = 20);

} // namespace e2e
