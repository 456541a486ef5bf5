#pragma once
// The pixels behind a drawing surface.

#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {

class TCanvas;

/// A white bitmap of fixed size; pixels are 0xFFRRGGBB, rows top to bottom,
/// so that the platform can show them without a copy.
class TBitmap {
    // Declared ahead of Canvas, which is set from canvas_ on construction.
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
    std::unique_ptr<TCanvas> canvas_;

public:
    TBitmap(int width, int height);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    std::uint32_t* ScanLine(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* ScanLine(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

    /// The pixel at (x, y) as 0x00RRGGBB; (x, y) must lie inside.
    std::uint32_t Pixel(int x, int y) const { return ScanLine(y)[x] & 0xFFFFFFu; }

    /// The surface drawing into these pixels.
    TCanvas* const Canvas;
};

} // namespace vcl
