/*
 * Checks the two side panels that drawPanels paints from the model's angle: the velocity line on
 * the second image and the force bar on the third. One test records both canvases during a single
 * call and compares the calls with a table of angles; the others look at pixels, for the untouched
 * border, for remains of an earlier picture and against stored pictures. Each test starts at angle
 * zero, and stepAngle adds to the angle already reached.
 */
#include "RenderFixture.h"

#include "render/Panels.h"

namespace {

using render_test::RenderTest;
using namespace vcl;

struct PanelCase {
    float degrees;
    // The line starts at (90, 70) and is about 60 pixels long, with zero degrees pointing up. At
    // 45 degrees the offset is 42.4, so 132.4 and 27.6 are truncated to (132, 27).
    TPoint velocityEnd;
    // Exclusive, and the same for 10 and -10 degrees. The smallest value, 91, still paints the one
    // pixel at x = 90.
    int forceBarEnd;
};

class PanelTable : public RenderTest, public testing::WithParamInterface<PanelCase> {};

TEST_P(PanelTable, VelocityLineAndForceBarEndWhereTheAngleSays)
{
    const PanelCase& c = GetParam();
    Model.stepAngle(c.degrees);
    StartRecording(*image2->Canvas);
    StartRecording(*image3->Canvas);
    drawPanels();
    const std::vector<CanvasCall> velocity = StopRecording(*image2->Canvas);
    const std::vector<CanvasCall> force = StopRecording(*image3->Canvas);

    const std::vector<CanvasCall> expectedVelocity = {
        {CanvasCall::Rectangle, 1, 1, 180, 140, {}, clBlack, psSolid, clWhite},
        {CanvasCall::MoveTo, 90, 70, 0, 0, {}, clBlack, psSolid, clWhite},
        {CanvasCall::LineTo, c.velocityEnd.X, c.velocityEnd.Y, 0, 0, {}, clBlack, psSolid, clWhite},
        {CanvasCall::TextOut, 10, 70, 0, 0, "V", clBlack, psSolid, clWhite},
    };
    const std::vector<CanvasCall> expectedForce = {
        {CanvasCall::Rectangle, 1, 1, 180, 33, {}, clBlack, psSolid, clWhite},
        {CanvasCall::TextOut, 10, 10, 0, 0, "F", clBlack, psSolid, clWhite},
        {CanvasCall::MoveTo, 90, 16, 0, 0, {}, clBlue, psSolid, clWhite},
        {CanvasCall::LineTo, c.forceBarEnd, 16, 0, 0, {}, clBlue, psSolid, clWhite},
    };
    EXPECT_EQ(velocity, expectedVelocity);
    EXPECT_EQ(force, expectedForce);
    // The blue pen must not outlast the bar, since the next repaint expects its frame and letter
    // in black.
    EXPECT_EQ(image3->Canvas->Pen->Color, clBlack);

    // The bar in pixels: blue from 90 up to, not including, its end.
    const TBitmap& bar = *image3->Bitmap();
    // The range reaches past both ends of the longest bar, 90 to 130, so a bar that is too long
    // fails as well as one that is too short.
    for (int x = 80; x < 150; ++x)
        EXPECT_EQ(bar.Pixel(x, 16) == 0x0000FFu, x >= 90 && x < c.forceBarEnd) << "x = " << x;
}

INSTANTIATE_TEST_SUITE_P(Table, PanelTable,
                         testing::Values(PanelCase{0, {90, 10}, 91}, PanelCase{10, {100, 10}, 97},
                                         PanelCase{45, {132, 27}, 119}, PanelCase{90, {149, 69}, 131},
                                         PanelCase{180, {90, 129}, 91}, PanelCase{-10, {79, 10}, 97}),
                         [](const testing::TestParamInfo<PanelCase>& info) {
                             const int degrees = static_cast<int>(info.param.degrees);
                             // The sign becomes a word because a hyphen is not allowed in a test
                             // name, and 10 and -10 need different names.
                             return (degrees < 0 ? "minus" : "") + std::to_string(std::abs(degrees)) + "degrees";
                         });

TEST_F(RenderTest, PanelsNeverPaintRowZeroOrColumnZero)
{
    for (TImage* image : {image2.get(), image3.get()}) {
        image->Canvas->Brush->Color = clRed;
        // Reaches far beyond both images, so they turn red to the edges with no outline showing.
        image->Canvas->Rectangle(-1, -1, 1000, 1000);
        image->Canvas->Brush->Color = clWhite;
    }
    drawPanels();
    for (const TImage* image : {image2.get(), image3.get()}) {
        const TBitmap& b = *image->Bitmap();
        // Works both ways: red must survive in row and column zero, and none may remain elsewhere.
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                ASSERT_EQ(b.Pixel(x, y) == 0xFF0000u, x == 0 || y == 0) << x << "," << y;
    }
}

TEST_F(RenderTest, RepaintingThePanelsCoversTheOldPicture)
{
    Model.stepAngle(45);
    drawPanels();
    Model.stepAngle(-55); // to -10
    drawPanels();

    auto fresh2 = render_test::makeImage(180, 140);
    auto fresh3 = render_test::makeImage(180, 33);
    // The same angle is now drawn on images that never held the 45-degree picture, so a differing
    // pixel is a remnant of it, such as the bar's stretch from 97 to 118.
    Target.Image2 = fresh2.get();
    Target.Image3 = fresh3.get();
    drawPanels();
    for (const auto& [used, clean] : {std::pair{image2.get(), fresh2.get()}, std::pair{image3.get(), fresh3.get()}}) {
        const TBitmap& a = *used->Bitmap();
        const TBitmap& b = *clean->Bitmap();
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
    }
}

TEST_F(RenderTest, PanelsAtTheStartAndAt45DegreesMatchTheReferencePictures)
{
    drawPanels();
    EXPECT_TRUE(render_test::matchesReference(*image2->Bitmap(), "velocity-alfa0"));
    EXPECT_TRUE(render_test::matchesReference(*image3->Bitmap(), "force-alfa0"));
    Model.stepAngle(45);
    drawPanels();
    EXPECT_TRUE(render_test::matchesReference(*image2->Bitmap(), "velocity-alfa45"));
    EXPECT_TRUE(render_test::matchesReference(*image3->Bitmap(), "force-alfa45"));
}

} // namespace
