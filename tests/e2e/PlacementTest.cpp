// Where the main window opens on screens of several sizes and scales: at
// its designed place where the whole window fits, else moved onto the
// screen, with its top left corner (the menu) first.

#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace e2e;

// The form's designed top left corner, in the screen's logical pixels.
constexpr int kDesignedLeft = 197;
constexpr int kDesignedTop = 213;

struct Screen {
    const char* name;
    int width;
    int height;
    int scale; // QT_SCALE_FACTOR: logical pixels are scale x scale of the screen's
};

std::ostream& operator<<(std::ostream& out, const Screen& screen) { return out << screen.name; }

// Along one axis of the screen (all in the screen's own pixels): the
// designed place where the whole window fits, else on the screen, else
// starting at its edge.
::testing::AssertionResult PlacedOnAxis(const char* axis, int at, int size, int designed, int screen,
                                        bool wholeWindowFits)
{
    if (wholeWindowFits) {
        if (at == designed)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << axis << " " << at << " instead of the designed " << designed;
    }
    if (size > screen) {
        if (at == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window (" << size << ") is larger than the screen (" << screen
                                             << ") but starts at " << axis << " " << at << ", not 0";
    }
    if (at >= 0 && at + size <= screen)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window spans " << axis << " " << at << " to " << at + size
                                         << ", off a screen of " << screen;
}

class WindowPlacementTest : public ::testing::TestWithParam<Screen> {};

TEST_P(WindowPlacementTest, KeepsTheDesignedPlaceWhereItFitsAndElseLiesOnTheScreen)
{
    const Screen& screen = GetParam();
    const TempDir temp;
    XServer x(temp.path(), std::to_string(screen.width) + "x" + std::to_string(screen.height));
    std::filesystem::create_directory(temp.path() / "runtime");
    std::filesystem::permissions(temp.path() / "runtime", std::filesystem::perms::owner_all);
    Environment environment = x.ProgramEnvironment(temp.path() / "runtime");
    environment.set.emplace_back("QT_SCALE_FACTOR", std::to_string(screen.scale));
    const Process program({KESTAVIN_PROGRAM}, environment, temp.path() / "program.log");
    const auto window = x.WaitForWindowTitled(kMainWindowTitle);
    ASSERT_TRUE(window) << "no main window; the program said:\n" << program.Log();

    // The window is placed before it is mapped; a second look a moment later
    // catches a move after the mapping too.
    Geometry g = x.WindowGeometry(*window);
    Pause(500);
    const Geometry later = x.WindowGeometry(*window);
    EXPECT_EQ(later.x, g.x);
    EXPECT_EQ(later.y, g.y);
    g = later;

    const int designedLeft = kDesignedLeft * screen.scale;
    const int designedTop = kDesignedTop * screen.scale;
    const bool fits = designedLeft + g.width <= screen.width && designedTop + g.height <= screen.height;
    EXPECT_TRUE(PlacedOnAxis("x", g.x, g.width, designedLeft, screen.width, fits));
    EXPECT_TRUE(PlacedOnAxis("y", g.y, g.height, designedTop, screen.height, fits));
    // The client area is 688 x 434 logical pixels below a menu bar.
    EXPECT_GE(g.width, 688 * screen.scale);
    EXPECT_GT(g.height, 434 * screen.scale);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacementTest,
                         ::testing::Values(Screen{"Screen1280x1024", 1280, 1024, 1},
                                           Screen{"Screen800x600", 800, 600, 1},
                                           Screen{"Screen640x480", 640, 480, 1},
                                           Screen{"Screen1280x1024AtScale2", 1280, 1024, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
