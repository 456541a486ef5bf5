#include "Bitmap.h"

#include "Canvas.h"

#include <algorithm>

namespace vcl {

namespace {
constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;
}

TBitmap::TBitmap(int width, int height)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kWhitePixel)
    , canvas_(std::make_unique<TCanvas>(*this))
    , Canvas(canvas_.get())
{
}

TBitmap::~TBitmap() = default;

} // namespace vcl
