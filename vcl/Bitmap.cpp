/*
 * Sets up a bitmap's pixels, in its own memory or a platform store, and starts them white.
 */
#include "Bitmap.h"

#include "Canvas.h"

#include <algorithm>

namespace vcl {

namespace {
constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;

std::size_t pixelCount(int width, int height)
{
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}
} // namespace

TBitmap::TBitmap(int width, int height) : TBitmap(width, height, nullptr) {}

// Negative sizes become 0. With a store the own vector stays empty; its size is worked out before
// store is moved from, as members initialise in declaration order.
TBitmap::TBitmap(int width, int height, std::unique_ptr<PixelStore> store)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , ownPixels_(store ? 0 : pixelCount(width_, height_), kWhitePixel)
    , store_(std::move(store))
    , pixels_(store_ ? store_->Pixels() : ownPixels_.data())
    , canvas_(std::make_unique<TCanvas>(*this))
    , Canvas(canvas_.get())
{
    if (store_)
        std::fill_n(pixels_, pixelCount(width_, height_), kWhitePixel);
}

TBitmap::~TBitmap() = default;

} // namespace vcl
