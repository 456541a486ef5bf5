// Rectangles and ellipses by the classic drawing rules. Coordinates are
// taken in 64 bits, so that any int corner is clipped exactly.
#include "Canvas.h"

#include "Bitmap.h"
#include "CanvasPixels.h"
#include "seam/Seam.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vcl {

namespace {

using i64 = std::int64_t;

// Beyond this width or height the ellipse error terms would leave 64 bits;
// such an ellipse is not drawn (the program's discs are a few pixels wide).
constexpr i64 kMaxEllipseExtent = i64{1} << 19;

// Fills [left, right) x [top, bottom), clipped to the bitmap; any 64-bit
// coordinates are accepted.
void fillBox(TBitmap& bitmap, i64 left, i64 top, i64 right, i64 bottom, std::uint32_t pixel)
{
    left = std::max<i64>(left, 0);
    top = std::max<i64>(top, 0);
    right = std::min<i64>(right, bitmap.Width());
    bottom = std::min<i64>(bottom, bitmap.Height());
    if (left >= right || top >= bottom)
        return;
    const auto width = static_cast<std::size_t>(right - left);
    // A pixel of four equal bytes (white, the colour of every frame's
    // clearing) goes through memset: for a block this size the C library
    // writes whole cache lines without reading them first, which plain
    // stores cannot, and on a busy machine that halves the time.
    const bool uniformBytes = (pixel & 0xFFu) * 0x01010101u == pixel;
    const auto fillRun = [&](std::uint32_t* start, std::size_t count) {
        if (uniformBytes)
            std::memset(start, static_cast<int>(pixel & 0xFFu), count * sizeof(pixel));
        else
            std::fill_n(start, count, pixel);
    };
    if (width == static_cast<std::size_t>(bitmap.Width())) { // whole rows are contiguous
        fillRun(bitmap.ScanLine(static_cast<int>(top)), width * static_cast<std::size_t>(bottom - top));
        return;
    }
    for (i64 y = top; y < bottom; ++y)
        fillRun(bitmap.ScanLine(static_cast<int>(y)) + left, width);
}

// A box with exclusive right and bottom edges, corners normalised.
struct Box {
    i64 left, top, right, bottom;

    static Box fromCorners(int x1, int y1, int x2, int y2)
    {
        return {std::min<i64>(x1, x2), std::min<i64>(y1, y2), std::max<i64>(x1, x2), std::max<i64>(y1, y2)};
    }
    i64 width() const { return right - left; }
    i64 height() const { return bottom - top; }
};

void drawRectangle(TBitmap& bitmap, const Box& box, std::uint32_t penPixel, std::uint32_t brushPixel)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    // The outline is the closed path through the four corner pixels. A 1 x 1
    // box collapses it to a point and draws nothing; a 1 x N or N x 1 box
    // leaves a single column or row of N pen pixels and no inside.
    if (box.width() == 1 && box.height() == 1)
        return;
    fillBox(bitmap, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, brushPixel);
    // Solid in the pen colour whatever the pen style: the program frames
    // rectangles only with a solid pen.
    fillBox(bitmap, box.left, box.top, box.right, box.top + 1, penPixel);
    fillBox(bitmap, box.left, box.bottom - 1, box.right, box.bottom, penPixel);
    fillBox(bitmap, box.left, box.top, box.left + 1, box.bottom, penPixel);
    fillBox(bitmap, box.right - 1, box.top, box.right, box.bottom, penPixel);
}

// A. Zingl, "A Rasterizing Algorithm for Drawing Curves" (2012), ellipse in
// the inclusive box [x0, x1] x [y0, y1] (x0 <= x1, y0 <= y1). Every outline
// pixel is handed to `plot`, some more than once; consecutive pixels of a
// quadrant touch, so the points already form the closed outline.
template <class Plot>
void zinglEllipse(i64 x0, i64 y0, i64 x1, i64 y1, Plot plot)
{
    i64 a = x1 - x0;
    const i64 b = y1 - y0;
    i64 b1 = b & 1;
    i64 dx = 4 * (1 - a) * b * b;
    i64 dy = 4 * (b1 + 1) * a * a;
    i64 err = dx + dy + b1 * a * a;
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    a = 8 * a * a;
    b1 = 8 * b * b;
    do {
        plot(x1, y0);
        plot(x0, y0);
        plot(x0, y1);
        plot(x1, y1);
        const i64 e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b1;
            err += dx;
        }
    } while (x0 <= x1);
    while (y0 - y1 <= b) { // flat ellipses stop too early: finish the tips
        plot(x0 - 1, y0);
        plot(x1 + 1, y0);
        ++y0;
        plot(x0 - 1, y1);
        plot(x1 + 1, y1);
        --y1;
    }
}

void drawEllipse(TBitmap& bitmap, const Box& box, std::uint32_t penPixel, std::uint32_t brushPixel)
{
    if (box.width() <= 2 || box.height() <= 2) {
        drawRectangle(bitmap, box, penPixel, brushPixel);
        return;
    }
    if (box.right <= 0 || box.bottom <= 0 || box.left >= bitmap.Width() || box.top >= bitmap.Height())
        return;
    if (box.width() > kMaxEllipseExtent || box.height() > kMaxEllipseExtent)
        return;

    // The fill spans, per visible row, the pixels strictly between the
    // outline's leftmost and rightmost pixel; the outline is drawn over it.
    const i64 firstRow = std::max<i64>(box.top, 0);
    const i64 endRow = std::min<i64>(box.bottom, bitmap.Height());
    struct Extent {
        i64 leftmost = 0;
        i64 rightmost = -1;
        bool seen = false;
    };
    std::vector<Extent> rows(static_cast<std::size_t>(endRow - firstRow));
    const auto run = [&](auto plot) { zinglEllipse(box.left, box.top, box.right - 1, box.bottom - 1, plot); };
    run([&](i64 x, i64 y) {
        if (y < firstRow || y >= endRow)
            return;
        Extent& row = rows[static_cast<std::size_t>(y - firstRow)];
        if (!row.seen) {
            row = {x, x, true};
            return;
        }
        row.leftmost = std::min(row.leftmost, x);
        row.rightmost = std::max(row.rightmost, x);
    });
    for (i64 y = firstRow; y < endRow; ++y) {
        const Extent& row = rows[static_cast<std::size_t>(y - firstRow)];
        if (row.seen)
            fillBox(bitmap, row.leftmost + 1, y, row.rightmost, y + 1, brushPixel);
    }
    run([&](i64 x, i64 y) {
        if (x >= 0 && y >= 0 && x < bitmap.Width() && y < bitmap.Height())
            bitmap.ScanLine(static_cast<int>(y))[x] = penPixel;
    });
}

} // namespace

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    seam::CanvasCalled(*this, CanvasCall::Rectangle, x1, y1, x2, y2);
    changing();
    drawRectangle(target_, Box::fromCorners(x1, y1, x2, y2), pixelOf(pen_.Color), pixelOf(brush_.Color));
    changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    seam::CanvasCalled(*this, CanvasCall::Ellipse, x1, y1, x2, y2);
    // Solid outline whatever the pen style, as for Rectangle.
    changing();
    drawEllipse(target_, Box::fromCorners(x1, y1, x2, y2), pixelOf(pen_.Color), pixelOf(brush_.Color));
    changed();
}

} // namespace vcl
