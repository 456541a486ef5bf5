// The surface's starting state, its change notifications, and the record of
// calls that lets tests see what was drawn outside the bitmap.
#include "support/CanvasMask.h"
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/testing/Recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

using vcl::CanvasCall;
using vcl::TBitmap;
using vcl::TCanvas;

// The other tests here and the expected records below rely on these defaults, since they set only
// the properties they change.
TEST(FreshCanvas, IsWhiteWithABlackSolidPenAndAWhiteBrushAtTheOrigin)
{
    TBitmap bitmap(7, 5);
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            ASSERT_EQ(bitmap.ScanLine(y)[x], 0xFFFFFFFFu) << x << "," << y; // opaque, ready to show
    const TCanvas& canvas = *bitmap.Canvas;
    EXPECT_EQ(canvas.Pen->Color, vcl::clBlack);
    EXPECT_EQ(canvas.Pen->Style, vcl::psSolid);
    EXPECT_EQ(canvas.Pen->Width, 1);
    EXPECT_EQ(canvas.Brush->Color, vcl::clWhite);
    EXPECT_EQ(canvas.PenPos(), (vcl::TPoint{0, 0}));
    EXPECT_FALSE(Recording(canvas));
}

TEST(CanvasColours, AreStoredAsOpaqueRgbPixels)
{
    TBitmap bitmap(4, 1);
    // A TColor holds red in its lowest byte and blue in its third, the reverse of the stored
    // pixel. So 0x123456 has red 0x56, green 0x34 and blue 0x12, and is stored as 0xFF563412 with
    // full alpha.
    const vcl::TColor colours[] = {vcl::clRed, vcl::clBlue, vcl::clBlack, static_cast<vcl::TColor>(0x123456)};
    for (int x = 0; x < 4; ++x) {
        bitmap.Canvas->Pen->Color = colours[x];
        bitmap.Canvas->MoveTo(x, 0);
        // The end point is not drawn, so each line lights just pixel x.
        bitmap.Canvas->LineTo(x + 1, 0);
    }
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0xFFFF0000u);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 0xFF0000FFu);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 0xFF000000u);
    EXPECT_EQ(bitmap.ScanLine(0)[3], 0xFF563412u);
}

// Every drawing call, the ones that change no pixel included.
struct DrawingCall {
    const char* name;
    std::function<void(TCanvas&)> call;
};

// Runs each drawing call against both notifications. The handlers only count and take a picture of
// the bitmap as it stands at that moment.
class OnChangeTest : public testing::TestWithParam<DrawingCall> {};

TEST_P(OnChangeTest, FiresOnceAfterTheCallHasDrawn)
{
    TBitmap bitmap(12, 12);
    int changes = 0;
    std::string maskSeen;
    bitmap.Canvas->OnChange = [&] {
        ++changes;
        maskSeen = vcl::test::maskOf(bitmap);
    };
    GetParam().call(*bitmap.Canvas);
    EXPECT_EQ(changes, 1);
    // The picture taken inside the handler must equal the final one, so a pixel drawn after the
    // notification would show up here. For calls that draw nothing, only the count tells whether
    // the handler ran.
    EXPECT_EQ(maskSeen, vcl::test::maskOf(bitmap));
}

// Pixels shared with a display must not change while it reads them: the
// surface asks first, before it touches a single pixel.
TEST_P(OnChangeTest, OnChangingFiresOnceBeforeAnyPixelChanges)
{
    TBitmap bitmap(12, 12);
    const std::string untouched = vcl::test::maskOf(bitmap);
    int changings = 0;
    std::string maskSeen;
    bitmap.Canvas->OnChanging = [&] {
        ++changings;
        maskSeen = vcl::test::maskOf(bitmap);
    };
    GetParam().call(*bitmap.Canvas);
    EXPECT_EQ(changings, 1);
    // The reverse of the check for OnChange: the picture taken inside the handler must still be
    // that of the untouched bitmap.
    EXPECT_EQ(maskSeen, untouched);
}

// LineToNowhere has no length because a fresh pen stands at the origin, and the outside and empty
// shapes touch no pixel, yet each must notify exactly once. LineToOutside can include a MoveTo
// without spoiling the count, because moving the pen notifies nobody.
INSTANTIATE_TEST_SUITE_P(
    Calls, OnChangeTest,
    testing::Values(DrawingCall{"LineTo", [](TCanvas& c) { c.LineTo(5, 3); }},
                    DrawingCall{"LineToNowhere", [](TCanvas& c) { c.LineTo(0, 0); }},
                    DrawingCall{"LineToOutside", [](TCanvas& c) { c.MoveTo(-50, -9), c.LineTo(-3, -9); }},
                    DrawingCall{"Rectangle", [](TCanvas& c) { c.Rectangle(1, 1, 8, 8); }},
                    DrawingCall{"EmptyRectangle", [](TCanvas& c) { c.Rectangle(1, 1, 1, 8); }},
                    DrawingCall{"Ellipse", [](TCanvas& c) { c.Ellipse(1, 1, 11, 11); }},
                    DrawingCall{"EllipseOutside", [](TCanvas& c) { c.Ellipse(-9, -9, -1, -1); }},
                    DrawingCall{"TextOut", [](TCanvas& c) { c.TextOut(1, 1, "F"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnChange, StaysQuietOnMoveTo)
{
    TBitmap bitmap(4, 4);
    int changes = 0;
    // Both handlers raise the same counter, so zero rules out either of them.
    bitmap.Canvas->OnChanging = [&] { ++changes; };
    bitmap.Canvas->OnChange = [&] { ++changes; };
    bitmap.Canvas->MoveTo(2, 2);
    EXPECT_EQ(changes, 0);
}

// Memory a platform shares with its display, here plain memory.
class FakeStore : public vcl::PixelStore {
public:
    // The memory starts as zeros, so the white that the test finds can only have been written by
    // the bitmap.
    explicit FakeStore(std::size_t pixels) : memory(pixels, 0u) {}
    std::uint32_t* Pixels() override { return memory.data(); }
    void BeforeChange() override {}
    std::vector<std::uint32_t> memory;
};

TEST(BitmapOverAStore, DrawsIntoTheStoresMemoryStartingWhite)
{
    auto store = std::make_unique<FakeStore>(6 * 4);
    // The reference is taken before the store is moved into the bitmap. It stays good because
    // moving the pointer does not move the object, and the bitmap keeps the store, as the check of
    // Store() shows.
    const FakeStore& memory = *store;
    TBitmap bitmap(6, 4, std::move(store));
    EXPECT_EQ(bitmap.Store(), &memory);
    EXPECT_EQ(bitmap.ScanLine(0), memory.memory.data());
    for (const std::uint32_t pixel : memory.memory)
        ASSERT_EQ(pixel, 0xFFFFFFFFu);
    bitmap.Canvas->MoveTo(0, 3);
    bitmap.Canvas->LineTo(6, 3);
    // Rows follow each other without padding, so row 3, column 5 of a bitmap 6 wide is element 23,
    // the last one.
    EXPECT_EQ(memory.memory[3 * 6 + 5], 0xFF000000u);
    EXPECT_EQ(TBitmap(6, 4).Store(), nullptr) << "without one, the bitmap's own memory";
}

// A frame of the main view in miniature: most of it lies off a 20 x 20
// bitmap, which is exactly what only the record can show.
void drawScript(TCanvas& canvas)
{
    // Makes nine canvas calls; the changes to pen and brush between them are not calls of their
    // own but show in the records that follow. Keep this in step with the expected list in the
    // test below.
    canvas.Rectangle(-1, -1, 450, 410);
    canvas.Pen->Color = vcl::clBlue;
    canvas.Pen->Style = vcl::psDot;
    canvas.MoveTo(169, -209);
    canvas.LineTo(369, -209);
    canvas.LineTo(5, 12);
    canvas.Pen->Style = vcl::psSolid;
    canvas.Pen->Color = vcl::clBlack;
    canvas.TextOut(30, 200, "B");
    canvas.Brush->Color = vcl::clRed;
    canvas.Ellipse(215, 205, 225, 195);
    canvas.Ellipse(2, 12, 12, 2);
    canvas.Brush->Color = vcl::clWhite;
    canvas.MoveTo(220, 200);
    canvas.LineTo(220, 200);
}

TEST(CanvasRecording, KeepsEveryCallWithThePenAndBrushInForce)
{
    TBitmap bitmap(20, 20);
    StartRecording(*bitmap.Canvas);
    EXPECT_TRUE(Recording(*bitmap.Canvas));
    drawScript(*bitmap.Canvas);
    const std::vector<CanvasCall> calls = StopRecording(*bitmap.Canvas);
    EXPECT_FALSE(Recording(*bitmap.Canvas));

    using vcl::clBlack, vcl::clBlue, vcl::clRed, vcl::clWhite, vcl::psDot, vcl::psSolid;
    // Coordinates are kept as given: not clipped, and not put in order, as the first ellipse's 205
    // before 195 shows. Calls with a single point leave the second one at 0, 0. The last LineTo
    // goes nowhere and is recorded all the same.
    const std::vector<CanvasCall> expected{
        {CanvasCall::Rectangle, -1, -1, 450, 410, "", clBlack, psSolid, clWhite},
        {CanvasCall::MoveTo, 169, -209, 0, 0, "", clBlue, psDot, clWhite},
        {CanvasCall::LineTo, 369, -209, 0, 0, "", clBlue, psDot, clWhite},
        {CanvasCall::LineTo, 5, 12, 0, 0, "", clBlue, psDot, clWhite},
        {CanvasCall::TextOut, 30, 200, 0, 0, "B", clBlack, psSolid, clWhite},
        {CanvasCall::Ellipse, 215, 205, 225, 195, "", clBlack, psSolid, clRed},
        {CanvasCall::Ellipse, 2, 12, 12, 2, "", clBlack, psSolid, clRed},
        {CanvasCall::MoveTo, 220, 200, 0, 0, "", clBlack, psSolid, clWhite},
        {CanvasCall::LineTo, 220, 200, 0, 0, "", clBlack, psSolid, clWhite},
    };
    // The sizes must match before the loop, which indexes expected by the number of calls.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << "call " << i;
}

// The same script runs on a recorded and an unrecorded bitmap; the raw pixels and the final pen
// position must agree.
TEST(CanvasRecording, ChangesNothingThatIsDrawn)
{
    TBitmap plain(20, 20);
    TBitmap recorded(20, 20);
    StartRecording(*recorded.Canvas);
    drawScript(*plain.Canvas);
    drawScript(*recorded.Canvas);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(recorded.ScanLine(y)[x], plain.ScanLine(y)[x]) << x << "," << y;
    EXPECT_EQ(recorded.Canvas->PenPos(), plain.Canvas->PenPos());
}

TEST(CanvasRecording, StartsEmptyAndEndsAtStop)
{
    TBitmap bitmap(4, 4);
    StartRecording(*bitmap.Canvas);
    bitmap.Canvas->MoveTo(1, 1);
    // Starting again drops the MoveTo already recorded, so only the LineTo after it is counted.
    // The LineTo after the stop is not kept, and a stop without a start gives an empty list.
    StartRecording(*bitmap.Canvas);
    bitmap.Canvas->LineTo(2, 2);
    EXPECT_EQ(StopRecording(*bitmap.Canvas).size(), 1u);
    bitmap.Canvas->LineTo(3, 3);
    EXPECT_TRUE(StopRecording(*bitmap.Canvas).empty());
}

// The calls to the canvases are interleaved, so a record shared between them would hold a foreign
// call or end when the first one is stopped.
TEST(CanvasRecording, KeepsEachCanvasToItself)
{
    TBitmap first(4, 4);
    TBitmap second(4, 4);
    TBitmap unrecorded(4, 4);
    StartRecording(*first.Canvas);
    StartRecording(*second.Canvas);
    first.Canvas->MoveTo(1, 1);
    unrecorded.Canvas->MoveTo(2, 2);
    EXPECT_FALSE(Recording(*unrecorded.Canvas));
    EXPECT_EQ(StopRecording(*first.Canvas), (std::vector<CanvasCall>{{CanvasCall::MoveTo, 1, 1, 0, 0, "", vcl::clBlack, vcl::psSolid, vcl::clWhite}}));
    second.Canvas->LineTo(3, 3);
    EXPECT_TRUE(Recording(*second.Canvas)) << "stopping one canvas leaves the other recording";
    EXPECT_EQ(StopRecording(*second.Canvas), (std::vector<CanvasCall>{{CanvasCall::LineTo, 3, 3, 0, 0, "", vcl::clBlack, vcl::psSolid, vcl::clWhite}}));
}

// A canvas made where a recording one was destroyed is a canvas of its own.
TEST(CanvasRecording, EndsWithItsCanvas)
{
    TBitmap bitmap(4, 4);
    // Placing both canvases in the same storage guarantees that they have the same address, so a
    // recording remembered by address alone would pass to the second one. Objects made this way
    // need their destructors called by hand, here before the storage is reused and again at the
    // end.
    alignas(TCanvas) unsigned char storage[sizeof(TCanvas)];
    auto* canvas = new (storage) TCanvas(bitmap);
    StartRecording(*canvas);
    canvas->MoveTo(1, 1);
    canvas->~TCanvas();
    canvas = new (storage) TCanvas(bitmap);
    EXPECT_FALSE(Recording(*canvas));
    canvas->MoveTo(2, 2);
    EXPECT_TRUE(StopRecording(*canvas).empty());
    canvas->~TCanvas();
}

} // namespace
