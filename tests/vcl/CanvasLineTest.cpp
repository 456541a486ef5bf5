// LineTo: the end point is dropped, the minor coordinate is rounded to the
// nearest pixel with an exact half going to the smaller coordinate, in both
// directions of drawing; dotted lines restart at every call; everything is
// clipped arithmetically, whatever the coordinates.
#include "support/CanvasMask.h"
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

using vcl::TBitmap;
using vcl::test::maskOf;
using vcl::test::maskWithPixels;
using vcl::test::Pixel;

// One line to draw on a fresh bitmap of the given size. The pixels in lit are compared through a
// mask, so their order has no effect, though they are listed in drawing order. The name becomes
// part of the test's name, so it must be unique within its suite and hold only letters, digits and
// underscores.
struct LineCase {
    const char* name;
    int width, height;
    Pixel from, to;
    std::vector<Pixel> lit;
};

// GoogleTest uses this to print a failing parameter by name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const LineCase& c)
{
    return out << c.name;
}

class LineToTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineToTest, LightsExactlyTheExpectedPixels)
{
    const LineCase& c = GetParam();
    TBitmap bitmap(c.width, c.height);
    bitmap.Canvas->MoveTo(c.from.x, c.from.y);
    bitmap.Canvas->LineTo(c.to.x, c.to.y);
    EXPECT_EQ(maskOf(bitmap), maskWithPixels(c.width, c.height, c.lit));
    // The pen must land on the end point itself although that pixel is not lit, and also when the
    // end lies far outside the bitmap or the line has no length.
    EXPECT_EQ(bitmap.Canvas->PenPos(), (vcl::TPoint{c.to.x, c.to.y}));
}

// All from the centre of a 9 x 9 bitmap, one per octant, then the same
// slopes drawn back towards the centre, where the halves fall the other way
// relative to the start but still to the smaller coordinate.
INSTANTIATE_TEST_SUITE_P(
    Octants, LineToTest,
    testing::Values(
        LineCase{"EastSouthEast", 9, 9, {4, 4}, {8, 5}, {{4, 4}, {5, 4}, {6, 4}, {7, 5}}},
        LineCase{"SouthSouthEast", 9, 9, {4, 4}, {5, 8}, {{4, 4}, {4, 5}, {4, 6}, {5, 7}}},
        LineCase{"SouthSouthWest", 9, 9, {4, 4}, {3, 8}, {{4, 4}, {4, 5}, {3, 6}, {3, 7}}},
        LineCase{"WestSouthWest", 9, 9, {4, 4}, {0, 5}, {{4, 4}, {3, 4}, {2, 4}, {1, 5}}},
        LineCase{"WestNorthWest", 9, 9, {4, 4}, {0, 3}, {{4, 4}, {3, 4}, {2, 3}, {1, 3}}},
        LineCase{"NorthNorthWest", 9, 9, {4, 4}, {3, 0}, {{4, 4}, {4, 3}, {3, 2}, {3, 1}}},
        LineCase{"NorthNorthEast", 9, 9, {4, 4}, {5, 0}, {{4, 4}, {4, 3}, {4, 2}, {5, 1}}},
        LineCase{"EastNorthEast", 9, 9, {4, 4}, {8, 3}, {{4, 4}, {5, 4}, {6, 3}, {7, 3}}},
        LineCase{"BackFromEastSouthEast", 9, 9, {8, 5}, {4, 4}, {{8, 5}, {7, 5}, {6, 4}, {5, 4}}},
        LineCase{"BackFromSouthSouthEast", 9, 9, {5, 8}, {4, 4}, {{5, 8}, {5, 7}, {4, 6}, {4, 5}}},
        LineCase{"BackFromWestNorthWest", 9, 9, {0, 3}, {4, 4}, {{0, 3}, {1, 3}, {2, 3}, {3, 4}}},
        LineCase{"BackFromNorthNorthWest", 9, 9, {3, 0}, {4, 4}, {{3, 0}, {3, 1}, {3, 2}, {4, 3}}},
        LineCase{"HalfSlopeDown", 9, 9, {4, 4}, {8, 6}, {{4, 4}, {5, 4}, {6, 5}, {7, 5}}},
        LineCase{"HalfSlopeBack", 9, 9, {8, 6}, {4, 4}, {{8, 6}, {7, 5}, {6, 5}, {5, 4}}},
        LineCase{"Diagonal", 9, 9, {4, 4}, {8, 8}, {{4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        LineCase{"AntiDiagonalBack", 9, 9, {0, 8}, {4, 4}, {{0, 8}, {1, 7}, {2, 6}, {3, 5}}},
        LineCase{"Horizontal", 9, 9, {4, 4}, {0, 4}, {{4, 4}, {3, 4}, {2, 4}, {1, 4}}},
        LineCase{"Vertical", 9, 9, {4, 4}, {4, 8}, {{4, 4}, {4, 5}, {4, 6}, {4, 7}}},
        LineCase{"SinglePixel", 9, 9, {4, 4}, {5, 5}, {{4, 4}}},
        LineCase{"ZeroLength", 9, 9, {4, 4}, {4, 4}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// In FiveByTwo the exact heights are 0, 0.4, 0.8, 1.2 and 1.6, which round to 0, 0, 1, 1 and 2.
// The two TenByOne lines meet an exact half at their sixth pixel: 6.5 stays at 6 when drawn right,
// and 8.5 goes to 8 when drawn left, so the step comes one pixel earlier on the way back.
INSTANTIATE_TEST_SUITE_P(
    DrawingRuleExamples, LineToTest,
    testing::Values(
        LineCase{"FiveByTwo", 32, 10, {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        LineCase{"TenByOneRight", 32, 10, {20, 6}, {30, 7},
                 {{20, 6}, {21, 6}, {22, 6}, {23, 6}, {24, 6}, {25, 6}, {26, 7}, {27, 7}, {28, 7}, {29, 7}}},
        LineCase{"TenByOneLeft", 32, 10, {30, 9}, {20, 8},
                 {{30, 9}, {29, 9}, {28, 9}, {27, 9}, {26, 9}, {25, 8}, {24, 8}, {23, 8}, {22, 8}, {21, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Far outside the bitmap: the visible part only, and without walking the
// billions of steps off the bitmap (a walk would not finish).
INSTANTIATE_TEST_SUITE_P(
    Clipped, LineToTest,
    testing::Values(
        LineCase{"PlaneAboveTheView", 6, 4, {169, -209}, {369, -209}, {}},
        LineCase{"ColumnPastTheBottom", 3, 4, {1, 0}, {1, 401}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        LineCase{"ColumnFromAbove", 3, 4, {1, -50}, {1, 2}, {{1, 0}, {1, 1}}},
        LineCase{"EnteringFromTheLeft", 6, 3, {-4, 0}, {6, 2}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        LineCase{"PassingByTheCorner", 4, 4, {-3, 2}, {2, -3}, {}},
        LineCase{"CuttingTheCorner", 4, 4, {-2, 2}, {3, -3}, {{0, 0}}},
        LineCase{"HugeShallow", 10, 10, {-2000000000, 3}, {2000000000, 5},
                 {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}},
        LineCase{"FullRangeDiagonal", 4, 4, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"FullRangeColumn", 3, 3, {2, INT_MAX}, {2, INT_MIN}, {{2, 0}, {2, 1}, {2, 2}}},
        LineCase{"FullRangeBackwards", 4, 4, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN},
                 {{0, 0}, {1, 1}, {2, 2}, {3, 3}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule restated independently: exact rational rounding, every pixel of
// the unclipped line, then the ones that fall in the bitmap.
std::vector<Pixel> referenceLine(Pixel from, Pixel to)
{
    // This walks one step per pixel of the whole line, so it suits only end points close to the
    // bitmap, not the full-range cases above.
    const std::int64_t dx = to.x - from.x;
    const std::int64_t dy = to.y - from.y;
    // A tie counts as x-major; on an exact diagonal both choices give the same pixels.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t minorDelta = xMajor ? dy : dx;
    std::vector<Pixel> lit;
    // Stopping before steps leaves out the end point. A line of no length has zero steps, so the
    // body never runs and the division by steps is never reached.
    for (std::int64_t k = 0; k < steps; ++k) {
        const std::int64_t product = minorDelta * k;
        std::int64_t rounded = product / steps;
        std::int64_t excess = product - rounded * steps; // the fraction, times steps
        // Integer division truncates towards zero, so a negative product is first brought down to
        // its floor. From (4,4) to (0,3), k = 1 gives product -1, quotient 0 and excess -1,
        // corrected to -1 and 3; twice 3 exceeds 4, so it rounds up to 0 and y is 4. At k = 2 the
        // corrected excess is 2, an exact half, so the offset stays -1 and y is 3.
        if (excess < 0) {
            --rounded;
            excess += steps;
        }
        if (2 * excess > steps) // an exact half stays at the smaller coordinate
            ++rounded;
        const std::int64_t major = k * (xMajor ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1));
        lit.push_back(xMajor ? Pixel{static_cast<int>(from.x + major), static_cast<int>(from.y + rounded)}
                             : Pixel{static_cast<int>(from.x + rounded), static_cast<int>(from.y + major)});
    }
    return lit;
}

TEST(LineToSweep, MatchesTheRuleForEveryPairOfPointsInAndAroundTheBitmap)
{
    // The values lie inside the 7 x 7 bitmap, on the pixels just beyond its edges (-1 and 7) and
    // further out, so lines miss it, cross it, and start or end in it. Fourteen values in four
    // places make 38416 lines.
    const int coordinates[] = {-20, -9, -3, -1, 0, 1, 2, 3, 4, 6, 7, 8, 12, 25};
    constexpr int kSize = 7;
    for (int x0 : coordinates)
        for (int y0 : coordinates)
            for (int x1 : coordinates)
                for (int y1 : coordinates) {
                    // A new bitmap for each pair keeps pixels of an earlier line out of the mask,
                    // and the ASSERT below stops at the first pair that differs.
                    TBitmap bitmap(kSize, kSize);
                    bitmap.Canvas->MoveTo(x0, y0);
                    bitmap.Canvas->LineTo(x1, y1);
                    ASSERT_EQ(maskOf(bitmap), maskWithPixels(kSize, kSize, referenceLine({x0, y0}, {x1, y1})))
                        << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")";
                }
}

// Gives each test a dotted pen and a red brush. The mask shows pen pixels as '#', red ones as 'o'
// and white ones as '.', so a gap that was painted can be told from a pixel left alone.
class DottedLineTest : public testing::Test {
protected:
    DottedLineTest()
    {
        bitmap.Canvas->Pen->Style = vcl::psDot;
        bitmap.Canvas->Brush->Color = vcl::clRed;
    }
    TBitmap bitmap{16, 3};
};

TEST_F(DottedLineTest, ThreeOnThreeOffWithTheGapsInTheBrushColour)
{
    bitmap.Canvas->MoveTo(0, 1);
    bitmap.Canvas->LineTo(15, 1);
    EXPECT_EQ(maskOf(bitmap), "................\n"
                              "###ooo###ooo###.\n"
                              "................\n");
}

TEST_F(DottedLineTest, EveryLineToStartsAfreshWithPixelsOn)
{
    // The three calls cover 4, 4 and 5 pixels. A pattern carried over from one call to the next
    // would put gaps at pixels 4 and 5, where the mask expects pen.
    bitmap.Canvas->MoveTo(0, 0);
    bitmap.Canvas->LineTo(4, 0);
    bitmap.Canvas->LineTo(8, 0);
    bitmap.Canvas->LineTo(13, 0);
    EXPECT_EQ(maskOf(bitmap), "###o###o###oo...\n"
                              "................\n"
                              "................\n");
}

// The line is 8 steps long in y and moves 2 in x. The pattern changes after every three rows,
// whatever the column does: the step to column 1 falls on the first gap pixel, at row 3, but the
// step to column 2 at row 7 falls inside a run of pen.
TEST_F(DottedLineTest, CountsAlongTheMajorAxis)
{
    TBitmap tall(4, 9);
    tall.Canvas->Pen->Style = vcl::psDot;
    tall.Canvas->Brush->Color = vcl::clRed;
    tall.Canvas->MoveTo(0, 0);
    tall.Canvas->LineTo(2, 8);
    EXPECT_EQ(maskOf(tall), "#...\n"
                            "#...\n"
                            "#...\n"
                            ".o..\n"
                            ".o..\n"
                            ".o..\n"
                            ".#..\n"
                            "..#.\n"
                            "....\n");
}

TEST_F(DottedLineTest, KeepsThePhaseOfTheUnclippedLine)
{
    // Two pixels lie left of the bitmap, so column 0 is the third pixel of the line and the last
    // of its first run; the gap starts at column 1.
    bitmap.Canvas->MoveTo(-2, 2);
    bitmap.Canvas->LineTo(14, 2);
    bitmap.Canvas->MoveTo(15, 0);
    // Drawn leftwards, the pattern counts from column 15: columns 15 to 13 are pen, 12 to 10 gap,
    // and column 0 is step 15, the first pixel of a gap.
    bitmap.Canvas->LineTo(-100, 0);
    EXPECT_EQ(maskOf(bitmap), "o###ooo###ooo###\n"
                              "................\n"
                              "#ooo###ooo###o..\n");
}

TEST_F(DottedLineTest, GapsFollowTheBrushAtTheTimeOfTheCall)
{
    bitmap.Canvas->MoveTo(0, 1);
    bitmap.Canvas->LineTo(6, 1);
    // The second line starts at column 6 with three pen pixels; its gap at columns 9 to 11 is now
    // white and reads as '.', while the red gap already drawn stays.
    bitmap.Canvas->Brush->Color = vcl::clWhite;
    bitmap.Canvas->LineTo(12, 1);
    EXPECT_EQ(maskOf(bitmap), "................\n"
                              "###ooo###.......\n"
                              "................\n");
}

} // namespace
