/*
 * Starts the program on its own X server, finds where its client area lies on the screen, and
 * turns places in that area into screenshots and clicks. The constructor builds the folder, the
 * server and the program in that order, waits for the window, then searches a screenshot for the
 * velocity panel from References. The offset found there is the base for later looking and
 * clicking. Failures on the way are mostly kept as text in `problem_`, and `started_` becomes true
 * only at the very end.
 */
#include "RunningProgram.h"

#include "References.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace e2e {

namespace {

// Where `part` lies in `whole` pixel for pixel, if anywhere.
std::optional<std::pair<int, int>> Find(const Image& whole, const Image& part)
{
    for (int y = 0; y + part.height <= whole.height; ++y)
        for (int x = 0; x + part.width <= whole.width; ++x) {
            bool same = true;
            for (int j = 0; same && j < part.height; ++j)
                for (int i = 0; same && i < part.width; ++i)
                    same = whole.at(x + i, y + j) == part.at(i, j);
            if (same)
                return std::make_pair(x, y);
        }
    return std::nullopt;
}

} // namespace

Image Magnified(const Image& image, int scale)
{
    Image out;
    out.width = image.width * scale;
    out.height = image.height * scale;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = image.at(x / scale, y / scale);
    return out;
}

// Undoes Magnified. The top left pixel of a square speaks for it: at scale 2, x = 5 is compared
// with x = 4 and stored in column 2. Pixels beyond the last full square are not checked: a width
// of 7 gives 3 columns and ignores column 6.
std::optional<Image> Reduced(const Image& image, int scale)
{
    Image out;
    out.width = image.width / scale;
    out.height = image.height / scale;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height * scale; ++y)
        for (int x = 0; x < out.width * scale; ++x) {
            const std::uint32_t square = image.at(x - x % scale, y - y % scale);
            if (image.at(x, y) != square)
                return std::nullopt;
            out.pixels[static_cast<std::size_t>(y / scale) * out.width + x / scale] = square;
        }
    return out;
}

RunningProgram::RunningProgram(const std::filesystem::path& program) : RunningProgram(Launch{{program.string()}, {}})
{
}

RunningProgram::RunningProgram(const Launch& launch) : scale_(launch.scale)
{
    try {
        temp_ = std::make_unique<TempDir>();
        // The screen grows with the scale, 2560 x 2048 at scale 2, so its size in logical pixels
        // stays the same.
        x_ = std::make_unique<XServer>(temp_->path(),
                                       std::to_string(1280 * scale_) + "x" + std::to_string(1024 * scale_));
        std::filesystem::create_directory(temp_->path() / "runtime");
        // Programs expect XDG_RUNTIME_DIR to be accessible to its owner alone.
        std::filesystem::permissions(temp_->path() / "runtime", std::filesystem::perms::owner_all);
        Environment environment = x_->ProgramEnvironment(temp_->path() / "runtime");
        // ChildEnvironment applies `unset` to inherited variables alone, so a launch can set a
        // variable again that the display's environment removes.
        environment.set.insert(environment.set.end(), launch.environment.set.begin(), launch.environment.set.end());
        environment.unset.insert(environment.unset.end(), launch.environment.unset.begin(),
                                 launch.environment.unset.end());
        if (scale_ != 1)
            environment.set.emplace_back("QT_SCALE_FACTOR", std::to_string(scale_));
        program_ = std::make_unique<Process>(launch.command, environment, temp_->path() / "program.log");
    } catch (const std::exception& e) {
        problem_ = e.what();
        return;
    }
    const auto window = x_->WaitForWindowTitled(kMainWindowTitle);
    if (!window) {
        problem_ = "no window titled " + std::string(kMainWindowTitle) + " appeared; the program said:\n" + Output();
        return;
    }
    window_ = *window;
    // Taken once; Look and the click methods rely on the window staying where it is.
    geometry_ = x_->WindowGeometry(window_);

    // The first paint may lag behind the window's mapping. On a scaled
    // screen the panel's letter is drawn at another size: there the panel
    // is found by its frame and its arrow above the letter.
    const Image& panel = References::Get().velocity0;
    const Image velocity = Magnified(scale_ == 1 ? panel : panel.Crop(0, 0, panel.width, 60), scale_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<std::pair<int, int>> found;
    Image shot;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        shot = x_->Screenshot(geometry_);
        found = Find(shot, velocity);
        if (!found)
            Pause(100);
    }
    if (!found) {
        problem_ = "the velocity panel's picture is nowhere in the window (screenshot: "
            + SaveForInspection(shot, "window-without-panel") + ")";
        return;
    }
    // At scale 1, a panel found at (472, 54) gives a client area at (0, 30), since Image2 sits at
    // (472, 24). At scale 2 the place is doubled first, because the offset is in screen pixels.
    clientLeft_ = found->first - kImage2.left * scale_;
    clientTop_ = found->second - kImage2.top * scale_;
    started_ = true;
}

RunningProgram::~RunningProgram()
{
    // The program before its display, so that it does not see the server go.
    program_.reset();
    x_.reset();
    // Goes last: it holds the logs and the runtime folder that both children use.
    temp_.reset();
}

// At scale 2, kLabel2 is read 1184 pixels right of and 496 below the client corner, as 18 x 42
// pixels. Needs a program that has started.
Image RunningProgram::Look(const Place& place)
{
    return x_->Screenshot({geometry_.x + clientLeft_ + place.left * scale_, geometry_.y + clientTop_ + place.top * scale_,
                           place.width * scale_, place.height * scale_});
}

// The centre is worked out in logical pixels and scaled afterwards: kAlfaPlus gives (624, 304)
// before scaling.
void RunningProgram::ClickAt(const Place& place)
{
    x_->Click(geometry_.x + clientLeft_ + (place.left + place.width / 2) * scale_,
              geometry_.y + clientTop_ + (place.top + place.height / 2) * scale_);
}

bool RunningProgram::ChooseMenuItem(int menuBarX, int index, int count)
{
    // The windows present before the click are noted, so that the drop-down can be told from an
    // older override-redirect window.
    const std::vector<WindowId> before = x_->ViewableWindows();
    // The menu bar lies in the strip above the client area, so half of `clientTop_` hits it.
    // `menuBarX` is in screen pixels and is not scaled.
    x_->Click(geometry_.x + menuBarX, geometry_.y + clientTop_ / 2);
    const auto menu = x_->WaitForWindow(
        [&](WindowId w) {
            return w != window_ && x_->IsOverrideRedirect(w)
                && std::find(before.begin(), before.end(), w) == before.end();
        },
        10000);
    if (!menu)
        return false;
    const Geometry g = x_->WindowGeometry(*menu);
    // The items share the drop-down's height evenly, within its thin frame.
    x_->Click(g.x + g.width / 2, g.y + g.height * (2 * index + 1) / (2 * count));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The drop-down's disappearance is taken as the sign that the click was accepted; true says
    // nothing about whether the item's action has finished.
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<WindowId> now = x_->ViewableWindows();
        if (std::find(now.begin(), now.end(), *menu) == now.end())
            return true;
        Pause(20);
    }
    return false;
}

bool RunningProgram::OpenHelpWithF1(const std::string& topicTitle)
{
    // The key goes to the window that has the keyboard focus, so the click has to come before it.
    ClickAt(kImage1);
    x_->PressKey("F1");
    return x_->WaitForWindowTitled(topicTitle).has_value();
}

} // namespace e2e
