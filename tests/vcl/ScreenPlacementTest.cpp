#include "vcl/ScreenPlacement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using vcl::KeepOnScreen;
using vcl::ScreenRect;

struct Placement {
    const char* name;
    ScreenRect window;
    ScreenRect screen;
    int left;
    int top;
};

std::ostream& operator<<(std::ostream& out, const Placement& placement) { return out << placement.name; }

class KeepOnScreenTest : public testing::TestWithParam<Placement> {};

TEST_P(KeepOnScreenTest, MovesTheWindowOnlyAsFarAsTheScreenNeeds)
{
    const Placement& p = GetParam();
    const ScreenRect placed = KeepOnScreen(p.window, p.screen);
    EXPECT_EQ(placed.left, p.left);
    EXPECT_EQ(placed.top, p.top);
    EXPECT_EQ(placed.width, p.window.width) << "the size stays";
    EXPECT_EQ(placed.height, p.window.height) << "the size stays";
}

// The main window: 688 x 453 at (197, 213).
constexpr ScreenRect kMainWindow{197, 213, 688, 453};

INSTANTIATE_TEST_SUITE_P(
    Table, KeepOnScreenTest,
    testing::Values(
        Placement{"FitsAtItsDesignedPlace", kMainWindow, {0, 0, 1280, 1024}, 197, 213},
        Placement{"FitsExactly", kMainWindow, {0, 0, 885, 666}, 197, 213},
        Placement{"OffTheRightAndBottomEdges", kMainWindow, {0, 0, 800, 600}, 112, 147},
        Placement{"WiderThanTheScreen", kMainWindow, {0, 0, 640, 480}, 0, 27},
        // QT_SCALE_FACTOR=2 on 1280 x 1024: 640 x 512 logical pixels.
        Placement{"WiderThanAScaledScreen", kMainWindow, {0, 0, 640, 512}, 0, 59},
        Placement{"LargerThanTheScreenBothWays", kMainWindow, {0, 0, 320, 200}, 0, 0},
        Placement{"OffTheTopLeft", {-50, -20, 100, 80}, {0, 0, 640, 480}, 0, 0},
        // A second screen to the right, its usable area below a panel of 32 pixels.
        Placement{"OnAScreenThatDoesNotStartAtZero", kMainWindow, {1280, 32, 1024, 736}, 1280, 213},
        Placement{"LargerThanAScreenThatDoesNotStartAtZero", kMainWindow, {1280, 32, 600, 400}, 1280, 32},
        // Designed for a larger desktop: past the second screen's right and
        // bottom edges, it moves back just far enough, onto that screen.
        Placement{"OffTheRightAndBottomOfAScreenThatDoesNotStartAtZero", {2000, 600, 688, 453},
                  {1280, 32, 1024, 736}, 1616, 315},
        // A screen above and to the left of the first, at negative coordinates.
        Placement{"OffTheRightAndBottomOfAScreenAtNegativeCoordinates", {-100, -50, 688, 453},
                  {-1024, -768, 1024, 768}, -688, -453},
        Placement{"OffTheLeftAndTopOfAScreenThatDoesNotStartAtZero", {1000, 0, 688, 453}, {1280, 32, 1024, 736},
                  1280, 32}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
