// The read-back asks on the images' own connection (X11Server.h): the
// server answers it after every put sent before it, so that it shows the
// last picture whole.
#include "X11Read.h"

#include "vcl/qt/X11Server.h"
#include "vcl/qt/X11SharedImage.h"

#include <cstddef>

namespace vcl::detail::x11 {

std::vector<std::uint32_t> Read(unsigned long window, int width, int height)
{
    if (!Available() || width <= 0 || height <= 0)
        return {};
    Server& s = server();
    s.AfterQt();
    xcb_connection_t* c = s.Connection();
    const auto image = owned(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window), 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    if (!image || image->depth != 24 ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) <
            sizeof(std::uint32_t) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    const auto* words = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    std::vector<std::uint32_t> pixels(words, words + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::uint32_t& pixel : pixels)
        pixel &= 0xFFFFFFu;
    return pixels;
}

} // namespace vcl::detail::x11
