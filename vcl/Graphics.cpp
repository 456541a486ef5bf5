#include "Graphics.h"

namespace vcl {

namespace {

// The classic library marks a system colour by the high bit and keeps the
// system colour index in the low byte. The values are those of the classic
// desktop scheme, so that a form looks the same wherever it runs.
constexpr std::uint32_t kSystemColorFlag = 0x80000000u;

std::uint32_t systemColor(std::uint32_t index)
{
    switch (index) {
    case 4: // menu
    case 15: // button face
        return 0xC0C0C0;
    case 5: // window
    case 14: // highlighted text
        return 0xFFFFFF;
    case 13: // highlight
        return 0x000080;
    case 16: // button shadow
    case 17: // grey text
        return 0x808080;
    default: // window text, menu text, button text and the rest
        return 0x000000;
    }
}

} // namespace

std::uint32_t ColorToRGB(TColor color)
{
    const auto value = static_cast<std::uint32_t>(color);
    if (value & kSystemColorFlag)
        return systemColor(value & 0xFFu);
    const std::uint32_t red = value & 0xFFu;
    const std::uint32_t green = (value >> 8) & 0xFFu;
    const std::uint32_t blue = (value >> 16) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
}

} // namespace vcl
