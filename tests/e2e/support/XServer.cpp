/*
 * Starts a private Xvfb server and a D-Bus session bus as child processes, then drives and
 * observes the screen over an Xlib connection of its own. The constructor brings these up in
 * order, since the bus is told the display number the server reports and the connection needs the
 * server to be accepting clients. Windows are found by polling the root's children. Their
 * positions are turned into root coordinates, the same ones that screenshots, pointer moves and
 * clicks take. Input is synthesised through XTEST and synchronised with the server, which says
 * nothing about whether the program has reacted yet, so callers must poll for the effect.
 */
#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

::Display* Dpy(void* c) { return static_cast<::Display*>(c); }

// A window that vanishes between listing and asking must not end the test.
int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

} // namespace

// The result is w x h even where the rectangle leaves the picture; pixels outside are 0xFF000000.
// Screenshot() clears the top byte, so this filler never equals a captured pixel, not even a black
// one. Crop(-1, 0, 2, 1) gives the filler followed by at(0, 0).
Image Image::Crop(int x, int y, int w, int h) const
{
    Image out;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int sx = x + i;
            const int sy = y + j;
            out.pixels[static_cast<std::size_t>(j) * w + i]
                = (sx >= 0 && sy >= 0 && sx < width && sy < height) ? at(sx, sy) : 0xFF000000u;
        }
    return out;
}

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

namespace {

// The first line a child writes to the pipe's read end within 30 seconds,
// without its newline; empty when none came. Closes the read end.
std::string ReadLine(int fd)
{
    std::string text;
    pollfd p{fd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // The wait is cut into 100 ms slices so that the deadline is checked again while the child
        // stays silent.
        if (poll(&p, 1, 100) > 0) {
            char c[256];
            const ssize_t n = read(fd, c, sizeof c);
            // Zero means every write end is closed, as when the child died early; this ends the
            // wait without using up the 30 seconds.
            if (n <= 0)
                break;
            text.append(c, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    const std::size_t end = text.find('\n');
    // A line cut off before its newline counts as none, so half a display number or address is
    // never used.
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

} // namespace

XServer::XServer(const std::filesystem::path& logFolder, const std::string& screenSize)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    // -displayfd: the server takes the first free display number and writes
    // it to the pipe once it accepts connections.
    std::vector<std::string> command{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screenSize + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    // A server without MIT-SHM, where the program's images take Qt's widget
    // painting instead of the shared-memory path (tests/e2e/CMakeLists.txt).
    if (const char* without = std::getenv("KESTAVIN_E2E_XVFB_WITHOUT"); without && *without)
        command.insert(command.end(), {"-extension", without});
    server_ = std::make_unique<Process>(command, Environment{}, logFolder / "xvfb.log", fds[1]);
    // The child holds its own copy by now. Were this one left open, ReadLine() would see no end of
    // file when the server dies and would wait out its whole timeout.
    close(fds[1]);
    const std::string number = ReadLine(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + server_->Log());
    display_ = ":" + number;

    // The session bus a desktop gives the programs on its display. Without
    // one, a D-Bus library that may start a bus of its own (dbus-x11's
    // autolaunch) does so, writes its address under the home folder and
    // leaves that daemon running after the test. Its socket is a file in
    // the test's folder, which goes with it.
    const std::filesystem::path busFolder = logFolder / "bus";
    std::filesystem::create_directory(busFolder);
    // The services the bus starts on demand (dconf's, which writes a
    // client's settings) run with its environment: the session is the
    // test's, so are their files, in its folder, not the user's home.
    const std::filesystem::path home = logFolder / "session-home";
    std::filesystem::create_directory(home);
    // Both descriptors of the first pipe are closed at this point, so the array can be used again.
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    bus_ = std::make_unique<Process>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:dir=" + busFolder.string(), "--print-address=" + std::to_string(fds[1])},
        Environment{{{"DISPLAY", display_},
                     {"HOME", home.string()},
                     {"XDG_CONFIG_HOME", (home / ".config").string()},
                     {"XDG_CACHE_HOME", (home / ".cache").string()},
                     {"XDG_DATA_HOME", (home / ".local/share").string()},
                     {"XDG_STATE_HOME", (home / ".local/state").string()}},
                    {}},
        logFolder / "bus.log", fds[1]);
    close(fds[1]);
    busAddress_ = ReadLine(fds[0]);
    if (busAddress_.empty())
        throw std::runtime_error("the session bus did not start (scripts/packages-test.txt: dbus-daemon): " + bus_->Log());
    // The handler is process-wide and replaces Xlib's default, which prints the error and exits.
    // With it in place, failed requests show up as return values, which the methods below check.
    XSetErrorHandler(IgnoreErrors);
    connection_ = XOpenDisplay(display_.c_str());
    if (!connection_)
        throw std::runtime_error("cannot connect to Xvfb on " + display_);
    int event = 0, error = 0, major = 0, minor = 0;
    // MovePointer(), Click() and PressKey() all rest on this extension, so its absence is reported
    // here and not as input that has no effect.
    if (!XTestQueryExtension(Dpy(connection_), &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
}

XServer::~XServer()
{
    // The connection must close while the server still runs: Xlib treats a lost server as a fatal
    // I/O error and ends the process, which IgnoreErrors does not prevent.
    if (connection_)
        XCloseDisplay(Dpy(connection_));
    bus_.reset();
    server_.reset();
}

Environment XServer::ProgramEnvironment(const std::filesystem::path& runtimeDir) const
{
    Environment env;
    env.set = {{"DISPLAY", display_}, {"XDG_RUNTIME_DIR", runtimeDir.string()},
               {"DBUS_SESSION_BUS_ADDRESS", busAddress_}};
    // Left over from the tester's own session, these could steer the program to another Qt
    // platform or theme, or to credentials meant for another display.
    env.unset = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORMTHEME", "XAUTHORITY"};
    return env;
}

// Only direct children of the root are listed, in stacking order from the bottom up, so
// WaitForWindow() returns the lowest match when several fit.
std::vector<WindowId> XServer::ViewableWindows()
{
    ::Display* d = Dpy(connection_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> result;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(d, children[i], &attributes) && attributes.map_state == IsViewable)
            result.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return result;
}

std::string XServer::Title(WindowId window)
{
    ::Display* d = Dpy(connection_);
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length counts 32-bit units, so up to 16384 bytes of title are read. Without a UTF-8
    // title the older WM_NAME is tried, and the result is empty if that is missing too.
    if (XGetWindowProperty(d, window, netName, 0, 4096, False, utf8, &type, &format, &items, &after, &data) == Success
        && data && type == utf8) {
        title.assign(reinterpret_cast<char*>(data), items);
    } else {
        char* name = nullptr;
        if (XFetchName(d, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    if (data)
        XFree(data);
    return title;
}

Geometry XServer::WindowGeometry(WindowId window)
{
    ::Display* d = Dpy(connection_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give x and y relative to the parent window; translating the window's own
    // origin gives its place on the root.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

bool XServer::IsOverrideRedirect(WindowId window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(Dpy(connection_), window, &attributes) && attributes.override_redirect;
}

std::vector<unsigned long> XServer::Property32(WindowId window, const char* name)
{
    ::Display* d = Dpy(connection_);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> result;
    if (XGetWindowProperty(d, window, XInternAtom(d, name, False), 0, 1L << 20, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success
        && data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        // On a 64-bit system each item takes eight bytes in the buffer, so reading it as 32-bit
        // integers would mix padding in with the values.
        result.assign(values, values + items);
    }
    if (data)
        XFree(data);
    return result;
}

std::optional<WindowId> XServer::WaitForWindow(const std::function<bool(WindowId)>& match, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The windows are looked at before the clock, so even a timeout of 0 makes one full pass.
    do {
        for (WindowId w : ViewableWindows())
            if (match(w))
                return w;
        Pause(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<WindowId> XServer::WaitForWindowTitled(const std::string& title, int timeoutMs)
{
    return WaitForWindow([&](WindowId w) { return Title(w) == title; }, timeoutMs);
}

Image XServer::Screenshot(const Geometry& area)
{
    ::Display* d = Dpy(connection_);
    XImage* image = XGetImage(d, DefaultRootWindow(d), area.x, area.y, static_cast<unsigned>(area.width),
                              static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    // An area reaching beyond the screen is a protocol error, which the installed handler
    // swallows; it arrives here as a null image.
    if (!image)
        throw std::runtime_error("cannot read the screen");
    Image out;
    out.width = area.width;
    out.height = area.height;
    out.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
    // Only this layout lets a pixel be read as one 0xRRGGBB word; any other goes through the
    // slower XGetPixel. Both ways the top byte is masked off, as it carries no colour at depth 24
    // and could make equal pictures compare unequal.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00
        && image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < area.height; ++y) {
        // Rows are stepped by bytes_per_line, which may include padding beyond the pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
        for (int x = 0; x < area.width; ++x)
            out.pixels[static_cast<std::size_t>(y) * area.width + x]
                = (direct ? row[x] : static_cast<std::uint32_t>(XGetPixel(image, x, y))) & 0xFFFFFFu;
    }
    XDestroyImage(image);
    return out;
}

void XServer::MovePointer(int x, int y)
{
    ::Display* d = Dpy(connection_);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    // XSync waits until the server has processed the motion, so a button event sent next happens
    // at the new position.
    XSync(d, False);
}

void XServer::Click(int x, int y)
{
    ::Display* d = Dpy(connection_);
    MovePointer(x, y);
    // The pauses let the program take in the pointer's arrival before the press, and the press
    // before the release.
    Pause(30);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    Pause(30);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

void XServer::PressKey(const char* keysymName)
{
    ::Display* d = Dpy(connection_);
    // The key is pressed without modifiers, so a keysym that needs Shift would arrive as the key's
    // unshifted one. It goes to whichever window has the keyboard focus.
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    if (code == 0)
        throw std::runtime_error(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    Pause(30);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
}

} // namespace e2e
