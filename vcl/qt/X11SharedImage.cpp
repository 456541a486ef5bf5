#include "X11SharedImage.h"

#include "X11Server.h"

#include <QGuiApplication>

#include <xcb/shm.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vcl::detail::x11 {

namespace {

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

class SharedMemory : public PixelStore {
public:
    SharedMemory(Server& server, std::size_t bytes) : server_(server), bytes_(bytes)
    {
        const int fd = memfd_create(PROGRAM_NAME "-image", MFD_CLOEXEC);
        if (fd < 0)
            return;
        void* memory = MAP_FAILED;
        if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
            memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return;
        }
        pixels_ = static_cast<std::uint32_t*>(memory);
        xcb_connection_t* c = server.Connection();
        segment_ = xcb_generate_id(c);
        // Read-only for the server; xcb closes the descriptor once it is sent.
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment_, fd, 1));
        // Over TCP (a remote display) the descriptor cannot travel and xcb
        // gives the connection up: no error reply, but no segment either.
        attached_ = error == nullptr && !xcb_connection_has_error(c);
        std::free(error);
    }
    ~SharedMemory() override
    {
        BeforeChange();
        if (attached_) {
            xcb_shm_detach(server_.Connection(), segment_);
            xcb_flush(server_.Connection());
        }
        if (pixels_)
            munmap(pixels_, bytes_);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    bool Usable() const { return pixels_ && attached_; }
    std::uint32_t* Pixels() override { return pixels_; }

    void BeforeChange() override
    {
        if (!serverReading_)
            return;
        serverReading_ = false;
        std::free(xcb_get_input_focus_reply(server_.Connection(), afterPut_, nullptr));
    }

    void Put(xcb_window_t window, int width, int height)
    {
        xcb_connection_t* c = server_.Connection();
        server_.DropErrors();
        if (serverReading_)
            xcb_discard_reply(c, afterPut_.sequence); // a second put of the same pixels
        const auto w = static_cast<std::uint16_t>(width);
        const auto h = static_cast<std::uint16_t>(height);
        xcb_shm_put_image(c, window, server_.Context(), w, h, 0, 0, w, h, 0, 0, server_.Screen().root_depth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
        // The server answers in order: when this reply is in, the put is done.
        afterPut_ = xcb_get_input_focus(c);
        serverReading_ = true;
        xcb_flush(c);
    }

private:
    Server& server_;
    std::size_t bytes_;
    std::uint32_t* pixels_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
    bool attached_ = false;
    bool serverReading_ = false;
    xcb_get_input_focus_cookie_t afterPut_{};
};

// Our pixels are 0xFFRRGGBB words in host order: a 24-bit true-colour root
// visual with 32-bit pixels takes them as they are when the server reads
// bytes least significant first.
bool takesOurPixels(xcb_connection_t* c, const xcb_screen_t& screen)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen.root_depth != 24)
        return false;
    bool bits32 = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == 24)
            bits32 = formats.data->bits_per_pixel == 32;
    bool trueColour = false;
    for (auto depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual)
                trueColour = visuals.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                             visuals.data->red_mask == 0xFF0000u && visuals.data->green_mask == 0xFF00u &&
                             visuals.data->blue_mask == 0xFFu;
    return bits32 && trueColour;
}

bool decide()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qtConnection() ||
        qGuiApp->devicePixelRatio() != 1.0)
        return false;
    Server& s = server();
    if (!s.Connected())
        return false;
    xcb_connection_t* c = s.Connection();
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present)
        return false;
    const auto version = owned(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    if (!version || (version->major_version == 1 && version->minor_version < 2))
        return false;
    if (!takesOurPixels(c, s.Screen()))
        return false;
    // A server that refuses one page will refuse an image's pixels too.
    return SharedMemory(s, 4096).Usable();
}

// Through the socket, in strips that fit a request: for a bitmap whose
// shared memory the server refused after all.
void putThroughSocket(const TBitmap& bitmap, xcb_window_t window)
{
    Server& s = server();
    xcb_connection_t* c = s.Connection();
    const std::size_t rowBytes = sizeof(std::uint32_t) * static_cast<std::size_t>(bitmap.Width());
    if (rowBytes == 0)
        return;
    const std::size_t requestBytes = std::size_t{4} * xcb_get_maximum_request_length(c) - 64;
    const int rowsPerPut = static_cast<int>(std::max<std::size_t>(1, requestBytes / rowBytes));
    for (int top = 0; top < bitmap.Height(); top += rowsPerPut) {
        const int rows = std::min(rowsPerPut, bitmap.Height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, s.Context(), static_cast<std::uint16_t>(bitmap.Width()),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, s.Screen().root_depth,
                      static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(rows)),
                      reinterpret_cast<const std::uint8_t*>(bitmap.ScanLine(top)));
    }
    xcb_flush(c);
}

} // namespace

Server::Server()
{
    connection_ = xcb_connect(nullptr, &screenNumber_);
    if (xcb_connection_has_error(connection_))
        return;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber_ && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    screen_ = screens.data;
    // One context serves every window of the screen's depth.
    context_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, context_, screen_->root, 0, nullptr);
    qt_ = qtConnection(); // asking Qt costs a lookup of its own each time
}

Server& server()
{
    // Leaked: bitmaps go away with their images before the process ends, and
    // a static destructor must not race the platform's own teardown.
    static Server* instance = new Server;
    return *instance;
}

bool Available()
{
    static const bool available = decide();
    return available;
}

std::unique_ptr<PixelStore> SharedPixels(int width, int height)
{
    if (!Available() || width <= 0 || height <= 0)
        return nullptr;
    auto memory = std::make_unique<SharedMemory>(
        server(), sizeof(std::uint32_t) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (!memory->Usable())
        return nullptr;
    return memory;
}

void Put(const TBitmap& bitmap, unsigned long window)
{
    if (!Available())
        return;
    server().AfterQt();
    if (auto* memory = dynamic_cast<SharedMemory*>(bitmap.Store()))
        memory->Put(static_cast<xcb_window_t>(window), bitmap.Width(), bitmap.Height());
    else
        putThroughSocket(bitmap, static_cast<xcb_window_t>(window));
}

void Fill(unsigned long window, int width, int height, std::uint32_t rgb)
{
    if (!Available() || width <= 0 || height <= 0)
        return;
    Server& s = server();
    s.AfterQt();
    xcb_connection_t* c = s.Connection();
    const std::uint32_t colour[] = {rgb};
    xcb_change_gc(c, s.Context(), XCB_GC_FOREGROUND, colour);
    const xcb_rectangle_t all{0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    xcb_poly_fill_rectangle(c, static_cast<xcb_window_t>(window), s.Context(), 1, &all);
    xcb_flush(c);
}

} // namespace vcl::detail::x11
