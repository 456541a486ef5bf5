// TextOut: a cell of the text's advance and the font's line height, top left
// at the given point, on the brush colour with glyphs in the font colour;
// glyph shapes are the font's business and are not pinned here.
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"
#include "vcl/qt/FontMapping.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

using vcl::TBitmap;

// Pixel and ColorToRGB give colours as 0xRRGGBB, so these constants are not interchangeable with
// TColor values, which hold red in the lowest byte.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kBlack = 0x000000;

// Half-open bounds. The defaults form an inverted rectangle, so the first painted pixel replaces
// all four, and an untouched Extent{} means that nothing was painted.
struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN; // exclusive right, bottom
    bool operator==(const Extent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Extent& e)
{
    return out << "[" << e.left << "," << e.right << ") x [" << e.top << "," << e.bottom << ")";
}

// Finds the smallest rectangle around every pixel that is not white. It relies on a fresh bitmap
// being white, and a cell filled with a white brush does not show up in it.
Extent paintedExtent(const TBitmap& bitmap)
{
    Extent e;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) != kWhite) {
                e.left = std::min(e.left, x);
                e.top = std::min(e.top, y);
                // The extra 1 makes the edge exclusive: a lone pixel at x = 5 gives left 5 and
                // right 6.
                e.right = std::max(e.right, x + 1);
                e.bottom = std::max(e.bottom, y + 1);
            }
    return e;
}

// Holds one entry per pixel, so count() is the number of pixels of a colour and size() is the
// area. An empty Extent yields an empty set, as neither loop runs.
std::multiset<std::uint32_t> coloursIn(const TBitmap& bitmap, const Extent& e)
{
    std::multiset<std::uint32_t> colours;
    for (int y = e.top; y < e.bottom; ++y)
        for (int x = e.left; x < e.right; ++x)
            colours.insert(bitmap.Pixel(x, y));
    return colours;
}

// Measures through the same toQFont mapping the tests below check, so the expected cell follows
// the font found on the machine instead of fixed numbers.
QSize cellOf(const vcl::TFont& font, const char* text)
{
    const QFontMetrics metrics(vcl::toQFont(font));
    return {metrics.horizontalAdvance(QString::fromUtf8(text)), metrics.height()};
}

class TextOutTest : public testing::Test {
protected:
    TextOutTest() { canvas.Brush->Color = vcl::clRed; }
    TBitmap bitmap{60, 40};
    // Must stay declared after bitmap: members are initialised in declaration order, and this one
    // binds to the bitmap's canvas.
    vcl::TCanvas& canvas = *bitmap.Canvas;
};

TEST_F(TextOutTest, FillsTheTextCellWithTheBrushAndWritesInTheFontColour)
{
    canvas.TextOut(5, 4, "B");
    const QSize cell = cellOf(*canvas.Font, "B");
    ASSERT_GT(cell.width(), 0);
    EXPECT_EQ(paintedExtent(bitmap), (Extent{5, 4, 5 + cell.width(), 4 + cell.height()}));
    const auto colours = coloursIn(bitmap, paintedExtent(bitmap));
    EXPECT_GT(colours.count(kRed), 0u);
    EXPECT_GT(colours.count(kBlack), 0u); // clWindowText
    // If the two counts add up to the whole area, no third colour can be present, which rules out
    // blended edge pixels.
    EXPECT_EQ(colours.count(kRed) + colours.count(kBlack), colours.size()) << "no antialiased shades";
}

TEST_F(TextOutTest, LeavesThePenWhereItWas)
{
    canvas.MoveTo(3, 7);
    canvas.TextOut(20, 20, "V");
    EXPECT_EQ(canvas.PenPos(), (vcl::TPoint{3, 7}));
}

TEST_F(TextOutTest, GrowsTheCellWithTheText)
{
    canvas.TextOut(0, 0, "F");
    const int narrow = paintedExtent(bitmap).right;
    canvas.Brush->Color = vcl::clWhite;
    // The corners lie outside the 60 by 40 bitmap, so the outline falls off it and only the white
    // interior lands, wiping the first text.
    canvas.Rectangle(-1, -1, 100, 100);
    canvas.Brush->Color = vcl::clRed;
    canvas.TextOut(0, 0, "FFF");
    // Both texts start at x = 0, so right equals the width. With an advance of 7, "FFF" would
    // reach 21, against a bound of 14.
    EXPECT_GT(paintedExtent(bitmap).right, 2 * narrow);
}

// The same text again in other colours must not come back from a cell that
// was rendered for the first ones.
TEST_F(TextOutTest, FollowsTheBrushAndFontColoursOfEachCall)
{
    canvas.TextOut(5, 4, "B");
    // Taken while the brush is red, because the white cell drawn last could not be found by
    // paintedExtent.
    const Extent cell = paintedExtent(bitmap);
    canvas.Brush->Color = vcl::clBlue;
    canvas.TextOut(5, 4, "B");
    auto colours = coloursIn(bitmap, cell);
    EXPECT_EQ(colours.count(kBlue) + colours.count(kBlack), colours.size());
    EXPECT_GT(colours.count(kBlue), 0u);

    canvas.Brush->Color = vcl::clWhite;
    canvas.Font->Color = vcl::clRed;
    canvas.TextOut(5, 4, "B");
    colours = coloursIn(bitmap, cell);
    EXPECT_EQ(colours.count(kWhite) + colours.count(kRed), colours.size());
    EXPECT_GT(colours.count(kRed), 0u);
}

TEST_F(TextOutTest, IsClippedToTheBitmap)
{
    TBitmap reference(60, 40);
    reference.Canvas->Brush->Color = vcl::clRed;
    reference.Canvas->TextOut(10, 10, "B");
    const Extent cell = paintedExtent(reference);
    // Against the reference at (10, 10) this is a shift of 13 left and 15 up, which is where the
    // 13 and 15 below come from.
    canvas.TextOut(-3, -5, "B");
    ASSERT_EQ(paintedExtent(bitmap), (Extent{0, 0, cell.right - 13, cell.bottom - 15}));
    for (int y = 0; y < cell.bottom - 15; ++y)
        for (int x = 0; x < cell.right - 13; ++x)
            ASSERT_EQ(bitmap.Pixel(x, y), reference.Pixel(x + 13, y + 15)) << x << "," << y;

    TBitmap corner(60, 40);
    corner.Canvas->Brush->Color = vcl::clRed;
    corner.Canvas->TextOut(55, 35, "B");
    // From (55, 35) only 5 by 5 pixels remain inside the bitmap.
    EXPECT_EQ(paintedExtent(corner), (Extent{55, 35, 60, 40}));
}

TEST_F(TextOutTest, DrawsNothingWhollyOutside)
{
    // Adding the text's width to this x would pass INT_MAX, so the case covers the clipping
    // arithmetic as well as the position.
    canvas.TextOut(INT_MAX - 2, 5, "B");
    canvas.TextOut(INT_MIN, INT_MIN, "B");
    // Row 40 is the first one below the bitmap, whose last row is 39.
    canvas.TextOut(5, 40, "B");
    canvas.TextOut(5, 4, "");
    EXPECT_EQ(paintedExtent(bitmap), Extent{});
}

TEST(FontMapping, GivesTheClassicDefaultFontALiberationFace)
{
    const QFont font = vcl::toQFont(vcl::TFont{});
    // QFontInfo reports the face actually resolved, while QFont itself would only repeat the
    // family asked for.
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
    EXPECT_EQ(font.pixelSize(), 11);
}

TEST(FontMapping, LeavesOtherNamesToFontconfig)
{
    vcl::TFont label;
    label.Name = "Times New Roman";
    label.Height = -19;
    const QFont font = vcl::toQFont(label);
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Serif");
    EXPECT_EQ(font.pixelSize(), 19);
}

// A positive height covers the whole line including internal leading; a negative one gives the
// pixel size directly. So 16 must map to a smaller pixel size than -16. The tolerance of 1 allows
// for font sizes being whole pixels.
TEST(FontMapping, TakesAPositiveHeightAsTheCellHeight)
{
    for (int cellHeight : {9, 13, 16, 21, 40}) {
        vcl::TFont font;
        font.Height = cellHeight;
        EXPECT_NEAR(QFontMetrics(vcl::toQFont(font)).height(), cellHeight, 1) << cellHeight;
        const int cellPixelSize = vcl::toQFont(font).pixelSize();
        font.Height = -cellHeight;
        EXPECT_LT(cellPixelSize, vcl::toQFont(font).pixelSize()) << "internal leading removed, " << cellHeight;
    }
}

TEST(FontMapping, CarriesTheStyle)
{
    vcl::TFont font;
    font.Style = {.bold = true, .italic = true, .underline = true, .strikeOut = true};
    const QFont q = vcl::toQFont(font);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());
    EXPECT_TRUE(q.strikeOut());
    EXPECT_FALSE(vcl::toQFont(vcl::TFont{}).bold());
}

TEST(SystemColours, WindowTextIsBlack)
{
    EXPECT_EQ(vcl::ColorToRGB(vcl::clWindowText), kBlack);
    EXPECT_EQ(vcl::ColorToRGB(vcl::clRed), kRed);
    EXPECT_EQ(vcl::ColorToRGB(vcl::clBlue), kBlue);
    // The lowest byte is red: 0x11, 0x22 and 0x33 are red, green and blue, giving 0x112233.
    EXPECT_EQ(vcl::ColorToRGB(static_cast<vcl::TColor>(0x00332211)), 0x112233u);
}

} // namespace
