#pragma once
// Bitmaps as ASCII pictures, so that a failing drawing test prints what was
// drawn next to what was expected.

#include "vcl/Bitmap.h"
#include "vcl/Graphics.h"

#include <map>
#include <string>
#include <vector>

namespace vcl::test {

/// The characters the canvas tests draw with: '#' the pen (black), 'o' the
/// brush (red), '.' untouched white; any other colour shows as '?'.
inline const std::map<std::uint32_t, char>& defaultLegend()
{
    static const std::map<std::uint32_t, char> legend{
        {0x000000, '#'}, {0xFF0000, 'o'}, {0xFFFFFF, '.'}, {0x0000FF, 'b'}};
    return legend;
}

/// One line per row, each ended by '\n'.
inline std::string maskOf(const TBitmap& bitmap, const std::map<std::uint32_t, char>& legend = defaultLegend())
{
    std::string mask;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const auto found = legend.find(bitmap.Pixel(x, y));
            mask += found == legend.end() ? '?' : found->second;
        }
        mask += '\n';
    }
    return mask;
}

/// Rows given one string each, as they read in a test table.
inline std::string maskFromRows(const std::vector<std::string>& rows)
{
    std::string mask;
    for (const auto& row : rows)
        mask += row + '\n';
    return mask;
}

/// A blank picture of the bitmap's size with `mark` at the given pixels;
/// pixels outside the picture are ignored.
struct Pixel {
    int x;
    int y;
};
inline std::string maskWithPixels(int width, int height, const std::vector<Pixel>& pixels, char mark = '#')
{
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    for (const auto& p : pixels)
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height)
            rows[static_cast<std::size_t>(p.y)][static_cast<std::size_t>(p.x)] = mark;
    return maskFromRows(rows);
}

} // namespace vcl::test
