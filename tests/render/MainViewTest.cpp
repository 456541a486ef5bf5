/*
 * Pins down what the main view's drawing functions paint, first as exact lists of canvas calls and
 * then as whole bitmaps. The fixture resets the global Model and points Target at in-memory
 * images; a test adjusts Model, starts recording on the first image's canvas, draws, and takes the
 * calls back when it stops recording. Expected lists are compared field by field and in order, so
 * the pen, brush and drawing sequence count as much as the coordinates. The parameterized tests at
 * the end drive the model through angle steps and timer ticks and compare the result with stored
 * pictures.
 */
#include "RenderFixture.h"

#include <algorithm>
#include <vector>

namespace {

using render_test::matchesReference;
using render_test::RenderTest;
using vcl::CanvasCall;
using namespace vcl;

// The defaults describe a plane's outline: blue, dotted, white brush. Black or solid calls must
// override them. The text field stays empty, so a TextOut has to be written out in braces.
CanvasCall call(CanvasCall::Op op, int x1, int y1, int x2 = 0, int y2 = 0, TColor pen = clBlue,
                TPenStyle style = psDot, TColor brush = clWhite)
{
    return CanvasCall{op, x1, y1, x2, y2, {}, pen, style, brush};
}

/// The eight calls of one plane, in blue: a dotted outline, solid half-axes.
std::vector<CanvasCall> planeCalls(int backY, int middleY, int frontY)
{
    // Planes differ in their y values alone. The first five calls close the parallelogram at its
    // starting corner; the last three run from the middle of the right edge to the centre at x =
    // 220, then to the middle of the front edge, (270 + 70) / 2 = 170.
    return {
        call(CanvasCall::MoveTo, 169, backY),
        call(CanvasCall::LineTo, 369, backY),
        call(CanvasCall::LineTo, 270, frontY),
        call(CanvasCall::LineTo, 70, frontY),
        call(CanvasCall::LineTo, 169, backY),
        call(CanvasCall::MoveTo, 320, middleY, 0, 0, clBlue, psSolid),
        call(CanvasCall::LineTo, 220, middleY, 0, 0, clBlue, psSolid),
        call(CanvasCall::LineTo, 170, frontY, 0, 0, clBlue, psSolid),
    };
}

std::vector<CanvasCall> slice(const std::vector<CanvasCall>& calls, std::size_t from, std::size_t count)
{
    // A recording that is too short gives an empty list, which fails the comparison instead of
    // reading past the end.
    if (from + count > calls.size())
        return {};
    return {calls.begin() + static_cast<std::ptrdiff_t>(from), calls.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

std::string ops(const std::vector<CanvasCall>& calls)
{
    std::string letters;
    // The enumerator's value is the index, so the letters must stand in the order of
    // CanvasCall::Op, counted from 0.
    for (const CanvasCall& c : calls)
        letters += "MLRET"[c.op];
    return letters;
}

class FirstPicture : public RenderTest {
protected:
    void SetUp() override
    {
        // The base class must run first: it resets Model and sets Target, which drawFieldScene
        // draws from and onto.
        RenderTest::SetUp();
        StartRecording(*canvas1());
        drawFieldScene(StationaryCharge);
        calls = StopRecording(*canvas1());
    }
    std::vector<CanvasCall> calls;
};

TEST_F(FirstPicture, DrawsSevenPlanesTheLabelTheArrowAndSevenFieldLines)
{
    EXPECT_EQ(ops(calls), "MLLLLMLL"
                          "MLLLLMLL"
                          "MLLLLMLL"
                          "MLLLLMLL"
                          "MLLLLMLL"
                          "MLLLLMLL"
                          "MLLLLMLL"
                          "T"
                          "MLLML"
                          "MLMLMLMLMLMLML");
}

TEST_F(FirstPicture, PlaneZeroLiesWhereThePerspectivePutsIt)
{
    // i = 0 is the third plane drawn (i = -2, -1, 0, ...); yOff = -120.
    EXPECT_EQ(slice(calls, 2 * 8, 8), planeCalls(30, 80, 129));
}

// The back edge tells truncation from rounding: -209.7 becomes -209, where rounding would give
// -210. The front edge tells it from flooring, which would turn -110.3 into -111.
TEST_F(FirstPicture, PlaneAboveTheBitmapIsTruncatedTowardZero)
{
    // i = -2: yOff = -360; back edge at -209.7, front edge at -110.3.
    EXPECT_EQ(slice(calls, 0, 8), planeCalls(-209, -160, -110));
}

TEST_F(FirstPicture, LabelArrowAndFieldLinesAreBlackAndSolid)
{
    const std::vector<CanvasCall> expected = {
        {CanvasCall::TextOut, 30, 200, 0, 0, "B", clBlack, psSolid, clWhite},
        call(CanvasCall::MoveTo, 20, 210, 0, 0, clBlack, psSolid),
        call(CanvasCall::LineTo, 20, 170, 0, 0, clBlack, psSolid),
        call(CanvasCall::LineTo, 17, 180, 0, 0, clBlack, psSolid),
        call(CanvasCall::MoveTo, 20, 170, 0, 0, clBlack, psSolid),
        call(CanvasCall::LineTo, 23, 180, 0, 0, clBlack, psSolid),
    };
    EXPECT_EQ(slice(calls, 56, 6), expected);

    std::vector<CanvasCall> lines;
    // The order is the drawing order and is part of the check. LineTo leaves out its end point, so
    // a line to 401 still covers the last row of the 400-row bitmap.
    for (const int x : {220, 120, 320, 170, 70, 269, 369}) {
        lines.push_back(call(CanvasCall::MoveTo, x, 0, 0, 0, clBlack, psSolid));
        lines.push_back(call(CanvasCall::LineTo, x, 401, 0, 0, clBlack, psSolid));
    }
    EXPECT_EQ(slice(calls, 62, 14), lines);
}

TEST_F(RenderTest, StationaryFieldDrawsOneStillPlaneThroughTheOrbitCentre)
{
    Model.gridShift = 37.0f; // the still plane ignores the scroll
    StartRecording(*canvas1());
    drawFieldScene(StationaryField);
    const std::vector<CanvasCall> calls = StopRecording(*canvas1());
    EXPECT_EQ(ops(calls), "MLLLLMLL" "T" "MLLML" "MLMLMLMLMLMLML");
    // The middle line lies at y = 200, the height of the resting charge's centre.
    EXPECT_EQ(slice(calls, 0, 8), planeCalls(150, 200, 249));
}

TEST_F(RenderTest, ChargeAtRestSitsOnTheCentreWithDotAndAnEmptyRadius)
{
    drawFieldScene(StationaryCharge); // leaves the pen black and solid
    StartRecording(*canvas1());
    drawCharge(StationaryCharge);
    const std::vector<CanvasCall> calls = StopRecording(*canvas1());
    // The disc has radius 5 and the dot radius 2, both around (220, 200). The lower edge is passed
    // first, 205 before 195, and the exact comparison expects that order. The radius line is still
    // drawn at zero length.
    const std::vector<CanvasCall> expected = {
        call(CanvasCall::Ellipse, 215, 205, 225, 195, clBlack, psSolid, clRed),
        call(CanvasCall::Ellipse, 218, 202, 222, 198, clBlack, psSolid, clWhite),
        call(CanvasCall::MoveTo, 220, 200, 0, 0, clBlack, psSolid, clWhite),
        call(CanvasCall::LineTo, 220, 200, 0, 0, clBlack, psSolid, clWhite),
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(canvas1()->Brush->Color, clWhite); // what the next clear relies on
}

TEST_F(RenderTest, StationaryFieldMovesTheDiscByChargeShiftWithoutDotOrRadius)
{
    Model.chargeShift = -37.0f;
    StartRecording(*canvas1());
    drawCharge(StationaryField);
    const std::vector<CanvasCall> calls = StopRecording(*canvas1());
    ASSERT_EQ(calls.size(), 1u);
    // The shift is added to y alone: 205 - 37 = 168 and 195 - 37 = 158, with x unchanged.
    EXPECT_EQ(calls[0], call(CanvasCall::Ellipse, 215, 168, 225, 158, clBlack, psSolid, clRed));
    EXPECT_EQ(canvas1()->Brush->Color, clWhite);
}

TEST_F(RenderTest, NegativeRadiusPutsTheDiscOppositeThePositiveOne)
{
    // Starts from a new model on each call, so the second angle does not add to the first. The
    // phase is set after the step, so both discs are compared at the same point of the orbit.
    const auto discCentre = [this](float degrees) {
        Model = MotionModel{};
        Model.initDerived();
        Model.stepAngle(degrees);
        Model.phase = 0.3f;
        StartRecording(*canvas1());
        drawCharge(StationaryCharge);
        const CanvasCall disc = StopRecording(*canvas1()).at(0);
        return std::pair{(disc.x1 + disc.x2) / 2.0 - 220, (disc.y1 + disc.y2) / 2.0 - 200};
    };
    const auto [px, py] = discCentre(10);
    const auto [nx, ny] = discCentre(-10);
    // Without this check, two discs lying on the centre would pass the comparisons below.
    EXPECT_GT(std::abs(px), 10); // at 10 degrees the orbit has a radius of about 17 pixels
    EXPECT_NEAR(nx, -px, 1.0);   // truncation toward zero may move each by a pixel
    EXPECT_NEAR(ny, -py, 1.0);
}

TEST_F(RenderTest, ClearBlanksTheWholeBitmapWithTheOutlineOutsideIt)
{
    drawFieldScene(StationaryCharge);
    drawCharge(StationaryCharge);
    StartRecording(*canvas1());
    clearMainView();
    // The right and bottom edges are exclusive, so the black outline falls on -1, 449 and 409,
    // outside the 441 by 400 bitmap, and only the white fill is seen.
    EXPECT_EQ(StopRecording(*canvas1()),
              std::vector<CanvasCall>{call(CanvasCall::Rectangle, -1, -1, 450, 410, clBlack, psSolid, clWhite)});
    const TBitmap& bitmap = *image1->Bitmap();
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            ASSERT_EQ(bitmap.Pixel(x, y), 0xFFFFFFu) << x << "," << y;
}

TEST_F(RenderTest, AFrameIsClearSceneChargeInThatOrder)
{
    StartRecording(*canvas1());
    frame();
    const std::vector<CanvasCall> calls = StopRecording(*canvas1());
    // Clear, scene and charge. Stopping here on a wrong count keeps front() from being called on
    // an empty list.
    ASSERT_EQ(calls.size(), 1u + 76u + 4u);
    EXPECT_EQ(calls.front().op, CanvasCall::Rectangle);
    EXPECT_EQ(ops(slice(calls, 77, 4)), "EEML");
    // The planes have moved down by 2 pixels: plane 0's back edge from 30 to 32.
    EXPECT_EQ(slice(calls, 1 + 2 * 8, 8), planeCalls(32, 82, 131));
}

// Whole frames, pixel for pixel, against pictures reviewed once by eye.
struct FrameCase {
    const char* name;
    // Must be a multiple of 10, because the test turns it into whole steps of 10 degrees and drops
    // the remainder.
    int degrees;
    ViewMode view;
    int ticks; // 0: the window's first picture, the field scene alone
};

class Frames : public RenderTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(Frames, MatchTheReferencePictures)
{
    const FrameCase& c = GetParam();
    // For example, -120 gives 12 steps of -10.
    for (int i = 0; i < std::abs(c.degrees) / 10; ++i)
        Model.stepAngle(c.degrees > 0 ? 10.0f : -10.0f);
    Model.mode = c.view;
    // With no ticks the loop below does not run, so the picture has no disc. The scene here is the
    // stationary-charge one whatever view the case names.
    if (c.ticks == 0)
        drawFieldScene(StationaryCharge);
    for (int i = 0; i < c.ticks; ++i)
        frame();
    EXPECT_TRUE(matchesReference(*image1->Bitmap(), c.name));
}

INSTANTIATE_TEST_SUITE_P(Table, Frames,
                         testing::Values(FrameCase{"charge-first", 0, StationaryCharge, 0},
                                         FrameCase{"charge-tick1", 0, StationaryCharge, 1},
                                         FrameCase{"charge-tick100", 0, StationaryCharge, 100},
                                         FrameCase{"charge-alfa30-tick25", 30, StationaryCharge, 25},
                                         FrameCase{"charge-alfa-120-tick70", -120, StationaryCharge, 70},
                                         FrameCase{"field-tick1", 0, StationaryField, 1},
                                         FrameCase{"field-alfa60-tick140", 60, StationaryField, 140}),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest refuses hyphens in test names. The change is made on a
                             // copy, so the picture's file name keeps them.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
