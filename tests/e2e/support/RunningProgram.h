#pragma once
// The program started on a private X server as a user starts it, and its
// main window as the screen shows it.

#include "Process.h"
#include "XServer.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

inline constexpr const char* kMainWindowTitle = "Кеставин1.0";

/// Where the images sit in the client area.
struct Place {
    int left, top, width, height;
};
inline constexpr Place kImage1{8, 8, 441, 400};
inline constexpr Place kImage2{472, 24, 180, 140};
inline constexpr Place kImage3{472, 176, 180, 33};
inline constexpr Place kLabel2{592, 248, 9, 21};
inline constexpr Place kAlfaMinus{488, 288, 65, 33};
inline constexpr Place kAlfaPlus{592, 288, 65, 33};

/// How the program is started: its command line (the program first), what
/// its environment has beyond a user's on the display, and the scale of the
/// screen (QT_SCALE_FACTOR), whose size in logical pixels stays 1280 x 1024.
struct Launch {
    std::vector<std::string> command;
    Environment environment;
    int scale = 1;
};

/// Each pixel as a square of scale x scale pixels, as a scaled screen shows it.
Image Magnified(const Image& image, int scale);
/// The picture each of whose scale x scale squares is of one colour, one
/// pixel a square; nullopt when a square is not.
std::optional<Image> Reduced(const Image& image, int scale);

class RunningProgram {
public:
    /// Starts an X server and the program on it, and waits for the main
    /// window and its first picture. Check Started() before going on.
    explicit RunningProgram(const std::filesystem::path& program);
    explicit RunningProgram(const Launch& launch);
    ~RunningProgram();

    bool Started() const { return started_; }
    /// Why it did not start, with the program's output.
    const std::string& Problem() const { return problem_; }

    XServer& X() { return *x_; }
    WindowId Window() const { return window_; }
    Geometry WindowGeometry() const { return geometry_; }
    /// The client area's top left corner in the window: where Image2's
    /// picture was found, less its place.
    int ClientTop() const { return clientTop_; }
    int ClientLeft() const { return clientLeft_; }

    /// What the screen shows at a place of the client area, in the
    /// screen's pixels (scale x scale to a logical one).
    Image Look(const Place& place);
    void ClickAt(const Place& place);
    /// Clicks the menu bar at `x` pixels from its left end, waits for the
    /// drop-down and clicks its item `index` of `count`.
    bool ChooseMenuItem(int menuBarX, int index, int count);
    /// Gives the window the keyboard with a click on the main view, as a
    /// window manager would on a click, presses F1 and waits for a window
    /// with the topic's title.
    bool OpenHelpWithF1(const std::string& topicTitle);
    std::string Output() const { return program_ ? program_->Log() : std::string(); }
    /// The process started: the program's own where the command execs it.
    int Pid() const { return program_ ? program_->pid() : -1; }

private:
    std::unique_ptr<TempDir> temp_;
    std::unique_ptr<XServer> x_;
    std::unique_ptr<Process> program_;
    WindowId window_ = 0;
    Geometry geometry_;
    int clientLeft_ = 0;
    int clientTop_ = 0;
    int scale_ = 1;
    bool started_ = false;
    std::string problem_;
};

} // namespace e2e
