// The least a program can spend to show a 441 x 400 picture that changes
// every 10 ms on an X server: no toolkit, no event loop beyond a sleep, the
// pixels in a shared-memory segment put straight into a window of their
// own. Each frame repaints every pixel (a white fill and a moving bar), puts
// the image, then waits for the reply to a small request before it touches
// the pixels again, since until then the server may still be reading them.
// scripts/measure-program runs it beside the program and divides.
//
//   kestavin_shm_floor [seconds]    (0 or nothing: until killed)
// Prints the frames it put and the time it ran on exit.

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

constexpr int kWidth = 441;
constexpr int kHeight = 400;
constexpr long kPeriodNs = 10'000'000;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr int kBarWidth = 8;

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "kestavin_shm_floor: %s\n", what);
    std::exit(1);
}

void advance(timespec& t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1'000'000'000L) {
        t.tv_nsec -= 1'000'000'000L;
        ++t.tv_sec;
    }
}

double secondsBetween(const timespec& a, const timespec& b)
{
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
}

// A white picture with a red bar that moves one column a frame: every pixel
// written, as the program's frame writes every pixel. The white is one
// memset of the whole picture, as the program clears its bitmap: cleared a
// row (1 764 bytes) at a time it stays below the size where glibc's memset
// switches to its fast path for large blocks, and the floor would cost half
// as much again as the program's own clear, which is no floor.
void drawFrame(std::uint32_t* pixels, long frame)
{
    std::memset(pixels, 0xFF, sizeof(std::uint32_t) * kWidth * kHeight); // white: every byte 0xFF
    const int left = static_cast<int>(frame % (kWidth - kBarWidth));
    for (int y = 0; y < kHeight; ++y) {
        std::uint32_t* row = pixels + static_cast<std::size_t>(y) * kWidth;
        for (int x = left; x < left + kBarWidth; ++x)
            row[x] = kRed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        fail("cannot open the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    if (screen->root_depth != 24)
        fail("the screen is not 24 bits deep");

    const xcb_query_extension_reply_t* shmExtension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shmExtension || !shmExtension->present)
        fail("the X server has no MIT-SHM");

    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
    xcb_map_window(connection, window);

    const std::size_t bytes = sizeof(std::uint32_t) * kWidth * kHeight;
    const int segmentId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segmentId < 0)
        fail("shmget failed");
    auto* pixels = static_cast<std::uint32_t*>(shmat(segmentId, nullptr, 0));
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, segmentId, 0));
    // Once both sides hold it, the segment goes away with the last of them.
    shmctl(segmentId, IPC_RMID, nullptr);
    if (error || pixels == reinterpret_cast<void*>(-1)) {
        std::free(error);
        fail("the X server cannot attach the shared memory (a remote display?)");
    }

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Paced as the program's timer is: a frame every 10 ms against the
    // monotonic clock, each deadline the last one plus 10 ms, so that a late
    // wake-up shortens the next sleep instead of slowing the pace.
    timespec next = start;
    long frames = 0;
    while (!stopRequested) {
        // Exposures need no answer of their own: the next frame repaints all.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            std::free(event);
        drawFrame(pixels, frames);
        xcb_shm_put_image(connection, window, gc, kWidth, kHeight, 0, 0, kWidth, kHeight, 0, 0, 24,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
        // The server answers requests in order: the reply means the put is done.
        const xcb_get_input_focus_cookie_t done = xcb_get_input_focus(connection);
        xcb_flush(connection);
        ++frames;
        advance(next, kPeriodNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0 && !stopRequested) {
        }
        std::free(xcb_get_input_focus_reply(connection, done, nullptr));
        if (xcb_connection_has_error(connection))
            fail("the X server went away");
        if (seconds > 0 && secondsBetween(start, next) >= seconds)
            break;
    }
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    std::printf("frames=%ld\nseconds=%.3f\n", frames, secondsBetween(start, end));
    xcb_shm_detach(connection, segment);
    shmdt(pixels);
    xcb_disconnect(connection);
    return 0;
}
