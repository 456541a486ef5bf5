#pragma once
// Pixel helpers shared by the canvas sources; internal to vcl/.

#include "Graphics.h"

#include <cstdint>

namespace vcl {

class TBitmap;

/// The bitmap pixel (0xFFRRGGBB) for a colour.
std::uint32_t pixelOf(TColor color);

/// Fills [left, right) x [top, bottom), clipped to the bitmap; any 64-bit
/// coordinates are accepted.
void fillBox(TBitmap& bitmap, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
             std::uint32_t pixel);

} // namespace vcl
