#pragma once
// Pixel helpers shared by the canvas sources; internal to vcl/.

#include "Graphics.h"

#include <cstdint>

namespace vcl {

/// The bitmap pixel (0xFFRRGGBB) for a colour.
inline std::uint32_t pixelOf(TColor color)
{
    return 0xFF000000u | ColorToRGB(color);
}

} // namespace vcl
