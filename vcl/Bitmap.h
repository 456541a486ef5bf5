#pragma once
// The pixels behind a drawing surface.

#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {

class TCanvas;

/// Memory for a bitmap's pixels that the platform provides: memory it shares
/// with the display, so that the display reads the pixels where they are drawn.
class PixelStore {
public:
    virtual ~PixelStore() = default;
    /// Room for the bitmap's width x height pixels, for as long as the store lives.
    virtual std::uint32_t* Pixels() = 0;
    /// Returns once nobody but the canvas reads the pixels, so that they may change.
    virtual void BeforeChange() = 0;
};

/// A white bitmap of fixed size; pixels are 0xFFRRGGBB, rows top to bottom,
/// so that the platform can show them without a copy.
class TBitmap {
    // Declared ahead of Canvas, which is set from canvas_ on construction.
    int width_;
    int height_;
    std::vector<std::uint32_t> ownPixels_;
    std::unique_ptr<PixelStore> store_;
    std::uint32_t* pixels_;
    std::unique_ptr<TCanvas> canvas_;

public:
    TBitmap(int width, int height);
    /// A bitmap whose pixels live in `store`; without one, in the bitmap's own memory.
    TBitmap(int width, int height, std::unique_ptr<PixelStore> store);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    std::uint32_t* ScanLine(int y) { return pixels_ + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* ScanLine(int y) const { return pixels_ + static_cast<std::size_t>(y) * width_; }

    /// The pixel at (x, y) as 0x00RRGGBB; (x, y) must lie inside.
    std::uint32_t Pixel(int x, int y) const { return ScanLine(y)[x] & 0xFFFFFFu; }

    /// Where the pixels live when the platform provides their memory, else null.
    PixelStore* Store() const { return store_.get(); }

    /// The surface drawing into these pixels.
    TCanvas* const Canvas;
};

} // namespace vcl
