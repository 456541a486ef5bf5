// Lines by the classic drawing rules, written down once where they are
// applied. All arithmetic on coordinates is done in 64 bits (the product
// behind a line's first pixel in 128), so that any int coordinate is
// clipped exactly and nothing overflows.
#include "Canvas.h"

#include "Bitmap.h"
#include "CanvasPixels.h"
#include "seam/Seam.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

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

} // namespace

void TCanvas::MoveTo(int x, int y)
{
    seam::CanvasCalled(*this, CanvasCall::MoveTo, x, y, 0, 0);
    penPos_ = {x, y};
}

void TCanvas::LineTo(int x, int y)
{
    seam::CanvasCalled(*this, CanvasCall::LineTo, x, y, 0, 0);
    changing();
    drawLine(target_, penPos_, {x, y}, pixelOf(pen_.Color), pixelOf(brush_.Color), dashRunsOf(pen_.Style));
    penPos_ = {x, y};
    changed();
}

} // namespace vcl
