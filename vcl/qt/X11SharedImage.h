#pragma once
// Images on an X server without a detour: the bitmap's pixels live in memory
// shared with the server and are put straight into the image's own native
// window, one request a frame. No copy into a backing store, no widget
// painting, and no round trip before the next frame: the server's reply to a
// small request sent behind the put waits in the socket until the canvas is
// about to draw again, and only then is it read.

#include "vcl/Bitmap.h"

#include <cstdint>
#include <memory>

namespace vcl::detail::x11 {

/// Whether images can take this path here; decided on the first call and
/// kept: Qt's X11 platform on a local server with MIT-SHM 1.2 (the memory is
/// handed over as a file descriptor, which no remote server can take, so a
/// remote display falls back by itself), a 24-bit true-colour screen that
/// reads our 0xFFRRGGBB pixels as they are, and no scaling of the screen.
bool Available();

/// Pixels the server can read, or null when it refuses them.
std::unique_ptr<PixelStore> SharedPixels(int width, int height);

/// Shows the bitmap at the window's top left. Pixels of SharedPixels go as
/// one put from shared memory, any others through the socket.
void Put(const TBitmap& bitmap, unsigned long window);

/// Fills the window with an 0x00RRGGBB colour (an image with no picture yet).
void Fill(unsigned long window, int width, int height, std::uint32_t rgb);

} // namespace vcl::detail::x11
