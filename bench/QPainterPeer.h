#pragma once
// The frame drawn the way any Qt program would draw it, as the yardstick our
// own rasterizer must beat. The header stays free of Qt, like the code that uses it.

#include "vcl/Canvas.h"
#include "vcl/testing/Recording.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

/// Replays the calls recorded from our canvas, one recorded frame per
/// DrawFrame in turn, with QPainter (antialiasing off) on an image of the
/// same size and pixel format as the bitmap.
class QPainterPeer {
public:
    QPainterPeer(int width, int height, std::vector<std::vector<vcl::CanvasCall>> frames);
    ~QPainterPeer();

    void DrawFrame();

    /// The pixel at (x, y) of the last frame drawn, as 0x00RRGGBB.
    std::uint32_t Pixel(int x, int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bench
