#include "MainWindowFixture.h"

#include <algorithm>
#include <cmath>

namespace {

using ui_test::MainWindowTest;
using namespace vcl;
namespace t = vcl::drive;

struct ClickCase {
    int plusClicks;
    int minusClicks;
    const char* label;
    TPoint velocityEnd;
    // One plus click and one minus click both end the bar at 97, as its length follows the size of
    // the force, while the velocity line ends at x 100 for one and 79 for the other.
    int forceBarEnd;
};

class AngleClicks : public MainWindowTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(AngleClicks, RealClicksTurnTheVelocityAndRedrawOnlyThePanels)
{
    const ClickCase& c = GetParam();
    StartRecording(*Form1->Image1->Canvas);
    StartRecording(*Form1->Image2->Canvas);
    StartRecording(*Form1->Image3->Canvas);
    for (int i = 0; i < c.plusClicks; ++i)
        t::Click(*Form1->BitBtn2);
    for (int i = 0; i < c.minusClicks; ++i)
        t::Click(*Form1->BitBtn1);

    EXPECT_EQ(Form1->Label2->Caption(), c.label);
    EXPECT_TRUE(StopRecording(*Form1->Image1->Canvas).empty()) << "a click leaves the main view to the timer";
    const std::vector<CanvasCall> velocity = StopRecording(*Form1->Image2->Canvas);
    const std::vector<CanvasCall> force = StopRecording(*Form1->Image3->Canvas);
    // A click makes four calls on each panel. The check is fatal because size() - 2 below would
    // wrap round on an empty vector.
    ASSERT_EQ(velocity.size(), 4u * (c.plusClicks + c.minusClicks));
    ASSERT_EQ(force.size(), 4u * (c.plusClicks + c.minusClicks));
    EXPECT_EQ(velocity[velocity.size() - 2].op, CanvasCall::LineTo);
    EXPECT_EQ((TPoint{velocity[velocity.size() - 2].x1, velocity[velocity.size() - 2].y1}), c.velocityEnd);
    EXPECT_EQ(force.back().x1, c.forceBarEnd);
}

INSTANTIATE_TEST_SUITE_P(Table, AngleClicks,
                         ::testing::Values(ClickCase{1, 0, "10", {100, 10}, 97}, ClickCase{9, 0, "90", {149, 69}, 131},
                                           ClickCase{36, 0, "360", {89, 10}, 91}, ClickCase{0, 1, "-10", {79, 10}, 97}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                             return std::to_string(info.param.plusClicks) + "plus" +
                                    std::to_string(info.param.minusClicks) + "minus";
                         });

TEST_F(MainWindowTest, AfterOneClickTheNextTimerEventsDrawTheTiltedOrbit)
{
    t::Click(*Form1->BitBtn2);
    // Follow the disc's centre through one full turn of the orbit (2 pi / 0.02 events).
    double maxAcross = 0, maxAlong = 0;
    StartRecording(*Form1->Image1->Canvas);
    // 2 pi / 0.02 is 314.16, so 315 events close the turn and pass both extremes.
    for (int i = 0; i < 315; ++i)
        Form1->Timer1Timer(nullptr);
    for (const CanvasCall& c : StopRecording(*Form1->Image1->Canvas))
        if (c.op == CanvasCall::Ellipse && c.brushColor == clRed) {
            // The middle of the ellipse's box is the disc's centre, measured from the orbit's
            // centre at (220, 200).
            maxAcross = std::max(maxAcross, std::abs((c.x1 + c.x2) / 2.0 - 220));
            maxAlong = std::max(maxAlong, std::abs((c.y1 + c.y2) / 2.0 - 200));
        }
    // Half-axes of 17.36 and 12.15 pixels, each truncated to whole pixels.
    EXPECT_NEAR(maxAcross, 17.36, 1.0);
    EXPECT_NEAR(maxAlong, 12.15, 1.0);
}

// Space and Enter (13) alike: the classic platform's focused push button is
// the one Enter presses.
TEST_F(MainWindowTest, TabReachesBothButtonsInOrderAndSpaceOrEnterClicksTheFocusedOne)
{
    ASSERT_TRUE(t::ShowAndActivate(*Form1));
    EXPECT_EQ(t::FocusedControl(*Form1), "BitBtn1");
    struct Row {
        int press;
        const char* afterPlus;
        const char* afterTwoMinus;
    };
    for (const Row row : {Row{32, "10", "-10"}, Row{13, "0", "-20"}}) {
        SCOPED_TRACE(row.press);
        t::PressKey(*Form1, 9);
        EXPECT_EQ(t::FocusedControl(*Form1), "BitBtn2");
        t::PressKey(*Form1, row.press);
        EXPECT_EQ(Form1->Label2->Caption(), row.afterPlus);
        t::PressKey(*Form1, 9);
        EXPECT_EQ(t::FocusedControl(*Form1), "BitBtn1");
        t::PressKey(*Form1, row.press);
        t::PressKey(*Form1, row.press);
        EXPECT_EQ(Form1->Label2->Caption(), row.afterTwoMinus);
    }
}

} // namespace
