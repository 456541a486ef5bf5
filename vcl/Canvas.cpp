// The classic drawing rules, written down once where they are applied. All
// arithmetic on coordinates is done in 64 bits (the product behind a line's
// first pixel in 128), so that any int coordinate is clipped exactly and
// nothing overflows.
#include "Canvas.h"

#include "Bitmap.h"
#include "CanvasPixels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace vcl {

namespace {

using i64 = std::int64_t;
__extension__ typedef __int128 Wide;

// A pen style as runs along the major axis of a line: `on` pixels in the pen
// colour, then `off` pixels in the brush colour, because the classic library
// draws styled lines on an opaque background of the brush colour.
struct DashRuns {
    int on;
    int off;
};

// Indexed by TPenStyle.
constexpr std::array<DashRuns, 2> kDashRuns{{
    {1, 0}, // psSolid
    {3, 3}, // psDot
}};

DashRuns dashRunsOf(TPenStyle style)
{
    const auto index = static_cast<std::size_t>(style);
    return index < kDashRuns.size() ? kDashRuns[index] : kDashRuns[psSolid];
}

// Beyond this width or height the ellipse error terms would leave 64 bits;
// such an ellipse is not drawn (the program's discs are a few pixels wide).
constexpr i64 kMaxEllipseExtent = i64{1} << 19;

i64 floorDiv(Wide numerator, i64 denominator)
{
    // Lines of the sizes a bitmap has stay in 64 bits, where division is
    // many times cheaper than the library's 128-bit one.
    if (numerator >= std::numeric_limits<i64>::min() && numerator <= std::numeric_limits<i64>::max()) {
        const auto narrow = static_cast<i64>(numerator);
        const i64 quotient = narrow / denominator;
        return quotient - (narrow % denominator != 0 && narrow < 0);
    }
    Wide quotient = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0)
        --quotient;
    return static_cast<i64>(quotient);
}

// The smallest k in [lo, hi] where `holds` turns true (it is false, then true,
// over the range), or hi + 1 when it never does.
template <class Predicate>
i64 firstWhere(i64 lo, i64 hi, Predicate holds)
{
    i64 end = hi + 1;
    while (lo < end) {
        const i64 mid = lo + (end - lo) / 2;
        if (holds(mid))
            end = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The colour of each pixel along a line in turn. A pattern advances without
// a branch: the runs of a dotted line are too short to predict.
struct SolidPen {
    std::uint32_t pixel;
    std::uint32_t next() const { return pixel; }
};

struct PatternPen {
    std::uint32_t penPixel;
    std::uint32_t gapPixel;
    DashRuns runs;
    i64 phase;

    std::uint32_t next()
    {
        const std::uint32_t pixel = phase < runs.on ? penPixel : gapPixel;
        phase = phase + 1 == runs.on + runs.off ? 0 : phase + 1;
        return pixel;
    }
};

// The `count` pixels of a clipped line from `offset` into the bitmap's
// pixels. The error term counts up from `error` by `errorStep` and takes a
// minor step each time it reaches `denominator`.
template <class Pen>
void walkLine(std::uint32_t* pixels, std::ptrdiff_t offset, std::ptrdiff_t majorStride, std::ptrdiff_t minorStride,
              i64 count, i64 error, i64 errorStep, i64 denominator, Pen pen)
{
    if (errorStep == 0) { // horizontal or vertical
        for (i64 k = 0; k < count; ++k, offset += majorStride)
            pixels[offset] = pen.next();
        return;
    }
    for (i64 k = 0; k < count; ++k) {
        pixels[offset] = pen.next();
        offset += majorStride;
        error += errorStep;
        if (error >= denominator) {
            error -= denominator;
            offset += minorStride;
        }
    }
}

void drawLine(TBitmap& bitmap, TPoint from, TPoint to, std::uint32_t penPixel, std::uint32_t gapPixel,
              DashRuns runs)
{
    const i64 dx = i64{to.X} - from.X;
    const i64 dy = i64{to.Y} - from.Y;
    if (dx == 0 && dy == 0)
        return;

    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const i64 majorDelta = xMajor ? dx : dy;
    const i64 minorDelta = xMajor ? dy : dx;
    const i64 majorStart = xMajor ? from.X : from.Y;
    const i64 minorStart = xMajor ? from.Y : from.X;
    const i64 majorSize = xMajor ? bitmap.Width() : bitmap.Height();
    const i64 minorSize = xMajor ? bitmap.Height() : bitmap.Width();
    const i64 steps = std::abs(majorDelta); // the end point, step `steps`, is excluded
    const i64 majorStep = majorDelta > 0 ? 1 : -1;

    // At step k the ideal minor offset is minorDelta * k / steps; rounded to
    // the nearest pixel with an exact half going down, that is
    // ceil(t - 1/2) = floor((2 * minorDelta * k + steps - 1) / (2 * steps)),
    // the same formula whichever way the line is drawn.
    const i64 denominator = 2 * steps;
    const auto numeratorAt = [&](i64 k) { return Wide{2 * minorDelta} * k + (steps - 1); };
    const auto minorAt = [&](i64 k) { return minorStart + floorDiv(numeratorAt(k), denominator); };

    i64 first = 0;
    i64 last = steps - 1;
    if (majorStep > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorSize - 1 - majorStart);
    } else {
        first = std::max(first, majorStart - (majorSize - 1));
        last = std::min(last, majorStart);
    }
    if (first > last)
        return;
    // The rounded minor coordinate never leaves the range between the two
    // ends' own, so a line whose ends lie inside it needs no minor clipping,
    // and one whose ends both lie beyond the same edge shows nothing.
    const i64 minorEnd = minorStart + minorDelta;
    const i64 minorLow = std::min(minorStart, minorEnd);
    const i64 minorHigh = std::max(minorStart, minorEnd);
    if (minorHigh < 0 || minorLow >= minorSize)
        return;
    if (minorLow < 0 || minorHigh >= minorSize) {
        // The minor coordinate is monotonic in k, so the steps inside the
        // bitmap form one run, found by bisection rather than by walking.
        if (minorDelta >= 0) {
            first = firstWhere(first, last, [&](i64 k) { return minorAt(k) >= 0; });
            last = firstWhere(first, last, [&](i64 k) { return minorAt(k) >= minorSize; }) - 1;
        } else {
            first = firstWhere(first, last, [&](i64 k) { return minorAt(k) < minorSize; });
            last = firstWhere(first, last, [&](i64 k) { return minorAt(k) < 0; }) - 1;
        }
        if (first > last)
            return;
    }

    // At step 0 the numerator, steps - 1, is below the denominator: no
    // division is needed unless clipping moved the first step.
    i64 minorOffset = 0;
    i64 remainder = steps - 1;
    if (first > 0) {
        const Wide startNumerator = numeratorAt(first);
        minorOffset = floorDiv(startNumerator, denominator);
        remainder = static_cast<i64>(startNumerator - Wide{minorOffset} * denominator);
    }
    const i64 major = majorStart + majorStep * first;
    const i64 minor = minorStart + minorOffset;
    const i64 width = bitmap.Width();
    const i64 x = xMajor ? major : minor;
    const i64 y = xMajor ? minor : major;
    const i64 minorStep = minorDelta >= 0 ? 1 : -1;
    const i64 majorStride = xMajor ? majorStep : majorStep * width;
    const i64 minorStride = xMajor ? minorStep * width : minorStep;
    // Walking down the minor axis mirrors the error term, so that it always
    // counts up: the carry of r + 2 * minorDelta below 0 is that of
    // (2 * steps - 1 - r) + 2 * |minorDelta| reaching 2 * steps.
    const i64 error = minorDelta >= 0 ? remainder : denominator - 1 - remainder;
    const i64 errorStep = 2 * std::abs(minorDelta); // <= denominator: one carry at most
    const i64 count = last - first + 1;
    std::uint32_t* pixels = bitmap.ScanLine(0);
    const std::ptrdiff_t offset = y * width + x;
    if (runs.off == 0 && errorStep == 0 && xMajor) { // a solid horizontal line is one fill
        std::fill_n(pixels + (majorStep > 0 ? offset : offset - (count - 1)), count, penPixel);
        return;
    }
    if (runs.off == 0) {
        walkLine(pixels, offset, majorStride, minorStride, count, error, errorStep, denominator, SolidPen{penPixel});
        return;
    }
    // The pattern starts "on" at step 0, even when clipped.
    const i64 phase = first == 0 ? 0 : first % (runs.on + runs.off);
    walkLine(pixels, offset, majorStride, minorStride, count, error, errorStep, denominator,
             PatternPen{penPixel, gapPixel, runs, phase});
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

std::uint32_t pixelOf(TColor color)
{
    return 0xFF000000u | ColorToRGB(color);
}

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

TCanvas::TCanvas(TBitmap& target)
    : target_(target)
{
}

TCanvas::~TCanvas() = default;

void TCanvas::MoveTo(int x, int y)
{
    record(CanvasCall::MoveTo, x, y, 0, 0);
    penPos_ = {x, y};
}

void TCanvas::LineTo(int x, int y)
{
    record(CanvasCall::LineTo, x, y, 0, 0);
    drawLine(target_, penPos_, {x, y}, pixelOf(pen_.Color), pixelOf(brush_.Color), dashRunsOf(pen_.Style));
    penPos_ = {x, y};
    changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    record(CanvasCall::Rectangle, x1, y1, x2, y2);
    drawRectangle(target_, Box::fromCorners(x1, y1, x2, y2), pixelOf(pen_.Color), pixelOf(brush_.Color));
    changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    record(CanvasCall::Ellipse, x1, y1, x2, y2);
    // Solid outline whatever the pen style, as for Rectangle.
    drawEllipse(target_, Box::fromCorners(x1, y1, x2, y2), pixelOf(pen_.Color), pixelOf(brush_.Color));
    changed();
}

void TCanvas::StartRecording()
{
    calls_.clear();
    recording_ = true;
}

std::vector<CanvasCall> TCanvas::StopRecording()
{
    recording_ = false;
    return std::exchange(calls_, {});
}

void TCanvas::record(CanvasCall::Op op, int x1, int y1, int x2, int y2, const std::string& text)
{
    if (!recording_)
        return;
    calls_.push_back({op, x1, y1, x2, y2, text, pen_.Color, pen_.Style, brush_.Color});
}

void TCanvas::changed()
{
    if (OnChange)
        OnChange();
}

} // namespace vcl
