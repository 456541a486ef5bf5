// Rectangle and Ellipse: normalised corners, right and bottom edges excluded,
// the pen on the outline and the brush inside, clipped to the bitmap.
#include "support/CanvasMask.h"
#include "vcl/Bitmap.h"
#include "vcl/Canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vcl::TBitmap;
using vcl::test::maskFromRows;
using vcl::test::maskOf;

enum class Shape { Rectangle, Ellipse };

// One shape and the picture it must leave. The rows of expected must all be equally long and there
// must be at least one, since the first row gives the bitmap's width and the number of rows its
// height.
struct ShapeCase {
    const char* name;
    Shape shape;
    int x1, y1, x2, y2;
    std::vector<std::string> expected; // its size is the bitmap's
};

// Lets GoogleTest name the case in a failure instead of printing its bytes.
std::ostream& operator<<(std::ostream& out, const ShapeCase& c)
{
    return out << c.name;
}

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, PaintsExactlyTheExpectedPixels)
{
    const ShapeCase& c = GetParam();
    TBitmap bitmap(static_cast<int>(c.expected.front().size()), static_cast<int>(c.expected.size()));
    // The pen keeps its default black, shown as '#'; red makes the inside show as 'o', where a
    // white brush could not be told from the background.
    bitmap.Canvas->Brush->Color = vcl::clRed;
    if (c.shape == Shape::Rectangle)
        bitmap.Canvas->Rectangle(c.x1, c.y1, c.x2, c.y2);
    else
        bitmap.Canvas->Ellipse(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(maskOf(bitmap), maskFromRows(c.expected));
}

const std::vector<std::string> kBlank6x5{"......", "......", "......", "......", "......"};
// The picture of the box from (1,1) to (5,4): with the right and bottom edges excluded it covers
// columns 1 to 4 and rows 1 to 3.
const std::vector<std::string> kFrame4x3{"......", ".####.", ".#oo#.", ".####.", "......"};

// The first three cases name the same box by different corners and must give the same picture. A 1
// x 1 box draws nothing, while boxes one pixel wide or high and longer the other way are all pen.
// In OverTheTopLeftCorner the box covers -1 to 2, so only its right and bottom sides show, at
// column 2 and row 2. The width of FullRange does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ShapeTest,
    testing::Values(
        ShapeCase{"Plain", Shape::Rectangle, 1, 1, 5, 4, kFrame4x3},
        ShapeCase{"Reversed", Shape::Rectangle, 5, 4, 1, 1, kFrame4x3},
        ShapeCase{"GivenByTheOtherDiagonal", Shape::Rectangle, 5, 1, 1, 4, kFrame4x3},
        ShapeCase{"EmptyWidth", Shape::Rectangle, 2, 1, 2, 4, kBlank6x5},
        ShapeCase{"EmptyHeight", Shape::Rectangle, 1, 3, 5, 3, kBlank6x5},
        ShapeCase{"OneByOne", Shape::Rectangle, 2, 2, 3, 3, kBlank6x5},
        ShapeCase{"OneByOneReversed", Shape::Rectangle, 3, 3, 2, 2, kBlank6x5},
        // A single column or row of pen: the outline's two sides coincide.
        ShapeCase{"OneWide", Shape::Rectangle, 2, 1, 3, 4, {"......", "..#...", "..#...", "..#...", "......"}},
        ShapeCase{"OneHigh", Shape::Rectangle, 4, 2, 1, 3, {"......", "......", ".###..", "......", "......"}},
        ShapeCase{"TwoByTwo", Shape::Rectangle, 1, 1, 3, 3, {"......", ".##...", ".##...", "......", "......"}},
        ShapeCase{"TwoByThree", Shape::Rectangle, 1, 1, 3, 4, {"......", ".##...", ".##...", ".##...", "......"}},
        ShapeCase{"ThreeByThree", Shape::Rectangle, 1, 1, 4, 4, {"......", ".###..", ".#o#..", ".###..", "......"}},
        ShapeCase{"OverTheTopLeftCorner", Shape::Rectangle, -1, -1, 3, 3,
                  {"oo#...", "oo#...", "###...", "......", "......"}},
        ShapeCase{"OverTheBottomRightCorner", Shape::Rectangle, 4, 3, 9, 9,
                  {"......", "......", "......", "....##", "....#o"}},
        // The main view's clear: the outline lies all outside, the fill covers all.
        ShapeCase{"CoveringTheBitmap", Shape::Rectangle, -1, -1, 15, 14,
                  {"oooooo", "oooooo", "oooooo", "oooooo", "oooooo"}},
        ShapeCase{"FullRange", Shape::Rectangle, INT_MIN, INT_MIN, INT_MAX, INT_MAX,
                  {"oooooo", "oooooo", "oooooo", "oooooo", "oooooo"}},
        ShapeCase{"WhollyOutside", Shape::Rectangle, -10, -10, -1, 20, kBlank6x5},
        ShapeCase{"EdgeJustOutside", Shape::Rectangle, 6, 0, 9, 5, kBlank6x5}),
    [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> kEllipse10x10{
    "...####...", "..#oooo#..", ".#oooooo#.", "#oooooooo#", "#oooooooo#",
    "#oooooooo#", "#oooooooo#", ".#oooooo#.", "..#oooo#..", "...####...",
};
// One row less than the 10 x 10 picture: the curved rows are the same, and three rows of full
// width remain instead of four.
const std::vector<std::string> kEllipse10x9{
    "...####...", "..#oooo#..", ".#oooooo#.", "#oooooooo#", "#oooooooo#",
    "#oooooooo#", ".#oooooo#.", "..#oooo#..", "...####...",
};
const std::vector<std::string> kEllipse4x4{".##.", "#oo#", "#oo#", ".##."};

// Puts a blank border one pixel wide around a picture, to match a box whose smaller corner is
// (1,1). The border also reveals anything painted outside the box. The picture must have at least
// one row.
std::vector<std::string> framed(const std::vector<std::string>& rows)
{
    std::vector<std::string> result;
    const std::string blank(rows.front().size() + 2, '.');
    result.push_back(blank);
    for (const auto& row : rows)
        result.push_back("." + row + ".");
    result.push_back(blank);
    return result;
}

// The clipped cases must show a cut-out of the whole ellipse, not one fitted to the visible part:
// QuarterInTheTopLeftCorner is the lower right quarter of the 10 x 10 picture, and
// HalfOverTheRightEdge the left two columns of the 4 x 4 one.
INSTANTIATE_TEST_SUITE_P(
    Ellipses, ShapeTest,
    testing::Values(
        ShapeCase{"TenByTen", Shape::Ellipse, 0, 0, 10, 10, kEllipse10x10},
        ShapeCase{"TenByNine", Shape::Ellipse, 0, 0, 10, 9, kEllipse10x9},
        ShapeCase{"FourByFour", Shape::Ellipse, 0, 0, 4, 4, kEllipse4x4},
        // The particle's box comes bottom-left corner first.
        ShapeCase{"TenByTenBottomLeftFirst", Shape::Ellipse, 1, 11, 11, 1, framed(kEllipse10x10)},
        ShapeCase{"TenByTenReversed", Shape::Ellipse, 11, 11, 1, 1, framed(kEllipse10x10)},
        ShapeCase{"TenByNineTopRightFirst", Shape::Ellipse, 11, 1, 1, 10, framed(kEllipse10x9)},
        ShapeCase{"FourByFourBottomLeftFirst", Shape::Ellipse, 1, 5, 5, 1, framed(kEllipse4x4)},
        ShapeCase{"QuarterInTheTopLeftCorner", Shape::Ellipse, -5, -5, 5, 5,
                  {"oooo#", "oooo#", "ooo#.", "oo#..", "##..."}},
        ShapeCase{"HalfOverTheRightEdge", Shape::Ellipse, 1, 0, 5, 4, {"..#", ".#o", ".#o", "..#"}},
        ShapeCase{"WhollyOutside", Shape::Ellipse, -20, -20, -10, -10, {"....", "...."}},
        // Two pixels wide or high is drawn as the rectangle.
        ShapeCase{"TwoWide", Shape::Ellipse, 1, 1, 3, 5, {"....", ".##.", ".##.", ".##.", ".##.", "...."}},
        ShapeCase{"TwoHigh", Shape::Ellipse, 5, 1, 1, 3, {"......", ".####.", ".####.", "......"}},
        ShapeCase{"OneWide", Shape::Ellipse, 1, 1, 2, 4, {"...", ".#.", ".#.", ".#.", "..."}},
        ShapeCase{"EmptyEllipse", Shape::Ellipse, 1, 1, 1, 4, {"...", "...", "...", "...", "..."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Larger ellipses, by properties rather than pictures: symmetric about both
// axes of the box, inside the box and touching all four sides, each row one
// run of pen, brush, pen.
class EllipseShapeTest : public testing::TestWithParam<int> {};

TEST_P(EllipseShapeTest, IsSymmetricAndFillsEachRowBetweenItsOutline)
{
    const int width = GetParam();
    // Heights start at 3, as do the widths, because a box two pixels wide or high is drawn as a
    // rectangle and has no inside.
    for (int height = 3; height <= 24; ++height) {
        TBitmap bitmap(width, height);
        bitmap.Canvas->Brush->Color = vcl::clRed;
        bitmap.Canvas->Ellipse(0, 0, width, height);
        const std::string mask = maskOf(bitmap);
        std::vector<std::string> rows;
        // Each row of the mask ends in a line break, so rows start width + 1 characters apart.
        for (std::size_t start = 0; start < mask.size(); start += static_cast<std::size_t>(width) + 1)
            rows.push_back(mask.substr(start, static_cast<std::size_t>(width)));
        SCOPED_TRACE(testing::Message() << width << " x " << height << "\n" << mask);
        for (int y = 0; y < height; ++y) {
            const std::string& row = rows[static_cast<std::size_t>(y)];
            // The row read backwards must equal itself, which is the left-right symmetry;
            // comparing it with the row equally far from the bottom is the top-bottom one.
            EXPECT_EQ(row, std::string(row.rbegin(), row.rend()));
            EXPECT_EQ(row, rows[static_cast<std::size_t>(height - 1 - y)]);
            const auto left = row.find_first_not_of('.');
            const auto right = row.find_last_not_of('.');
            // A blank row must end the test here, because the positions found are used as indexes
            // next.
            ASSERT_NE(left, std::string::npos);
            EXPECT_EQ(row[left], '#');
            EXPECT_EQ(row[right], '#');
            const std::string between = row.substr(left, right - left + 1);
            // Between the outermost pen pixels no background may remain, so a hole in the fill or
            // a break in the row fails.
            EXPECT_EQ(between.find_first_not_of("#o"), std::string::npos);
        }
        EXPECT_NE(rows.front().find('#'), std::string::npos);
        // Pen at the start of the middle row shows that the ellipse touches the left side of the
        // box; with the symmetry checked above, it touches the right side too. In the same way the
        // front row stands for the top and the bottom.
        EXPECT_EQ(rows[static_cast<std::size_t>(height / 2)].front(), '#');
    }
}

// Range leaves out its end, so the widths are 3 to 24. With the 22 heights of the loop, that makes
// 484 ellipses in 22 tests.
INSTANTIATE_TEST_SUITE_P(Widths, EllipseShapeTest, testing::Range(3, 25),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "px"; });

} // namespace
