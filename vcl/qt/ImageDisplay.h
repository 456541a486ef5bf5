#pragma once
// How the Qt backend shows an image's bitmap, and when.

namespace vcl::detail {

enum class DisplayPath {
    /// Qt's widget painting: the bitmap is copied into the window's backing
    /// store, which Qt then flushes. Every platform has it.
    WidgetPaint,
    /// The bitmap's pixels live in memory shared with the X server and go
    /// straight into the image's own native window (vcl/qt/X11SharedImage.h).
    SharedMemory,
};

/// The path this process's images take: chosen once, when the platform
/// starts (or at the first image, when a host started the platform).
DisplayPath ImageDisplayPath();

/// Shows now every image drawn on since it was last shown.
void ShowChangedImages();

/// While one lives, images drawn on wait for its end to be shown, so that a
/// handler's many canvas calls go out as one picture, right after it: the
/// timer holds one around each tick. Drawing at any other time shows itself
/// once the event loop comes round.
class ImagesShownAfter {
public:
    ImagesShownAfter();
    ~ImagesShownAfter();
    ImagesShownAfter(const ImagesShownAfter&) = delete;
    ImagesShownAfter& operator=(const ImagesShownAfter&) = delete;
};

} // namespace vcl::detail
