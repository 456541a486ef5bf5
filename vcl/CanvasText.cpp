// TextOut: the one drawing call that needs the platform, to shape and
// rasterize glyphs (backend::RenderTextCell). A rendered text cell is kept,
// so that the same label drawn on every frame costs a copy of its pixels.
#include "Bitmap.h"
#include "Canvas.h"
#include "backend/Backend.h"
#include "seam/Seam.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <unordered_map>

namespace vcl {

namespace {

struct CellKey {
    TFont font;
    TColor textColor;
    TColor backColor;
    std::string text;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const
    {
        std::size_t seed = std::hash<std::string>{}(key.text);
        const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9E3779B97F4A7C15u + (seed << 6) + (seed >> 2); };
        mix(std::hash<std::string>{}(key.font.Name));
        mix(static_cast<std::size_t>(key.font.Height));
        mix(key.font.Color);
        mix(static_cast<std::size_t>(key.font.Style.bold) | (key.font.Style.italic << 1)
            | (key.font.Style.underline << 2) | (key.font.Style.strikeOut << 3));
        mix(key.textColor);
        mix(key.backColor);
        return seed;
    }
};

using backend::TextCell;

// The program writes a handful of fixed labels; the limit only guards against
// a caller that writes ever new text.
constexpr std::size_t kMaxCachedCells = 256;

const TextCell& cachedCell(const CellKey& key)
{
    static std::unordered_map<CellKey, TextCell, CellKeyHash> cache;
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    if (cache.size() >= kMaxCachedCells)
        cache.clear();
    TextCell cell = backend::RenderTextCell(key.font, key.textColor, key.backColor, key.text);
    return cache.emplace(key, std::move(cell)).first->second;
}

void blit(TBitmap& bitmap, const TextCell& cell, int left, int top)
{
    using i64 = std::int64_t;
    const i64 firstRow = std::max<i64>(0, -i64{top});
    const i64 endRow = std::min<i64>(cell.height, i64{bitmap.Height()} - top);
    const i64 firstColumn = std::max<i64>(0, -i64{left});
    const i64 endColumn = std::min<i64>(cell.width, i64{bitmap.Width()} - left);
    if (firstRow >= endRow || firstColumn >= endColumn)
        return;
    for (i64 row = firstRow; row < endRow; ++row) {
        const std::uint32_t* source = cell.pixels.data() + row * cell.width;
        std::copy(source + firstColumn, source + endColumn,
                  bitmap.ScanLine(static_cast<int>(top + row)) + (left + firstColumn));
    }
}

} // namespace

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    seam::CanvasCalled(*this, CanvasCall::TextOut, x, y, 0, 0, text);
    if (!text.empty()) {
        // A named key, passed by reference: GCC 14 takes a reference returned
        // for a temporary argument for a dangling one, though the cell lives
        // in the cache.
        const CellKey key{font_, font_.Color, brush_.Color, text};
        const auto& cell = cachedCell(key);
        changing();
        blit(target_, cell, x, y);
    }
    changed();
}

} // namespace vcl
