#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/qt/ImageDisplay.h"
#include "vcl/qt/testing/Probe.h"
#include "vcl/qt/QtBridge.h"
#include "vcl/qt/testing/X11Read.h"
#include "vcl/testing/Testing.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using namespace vcl;
using detail::DisplayPath;

/// Counts the pictures the images show, by whichever path.
class ShownCounter : public probe::Watcher {
public:
    int shown = 0;
    DisplayPath lastPath = DisplayPath::WidgetPaint;

    void TimerEventBegins() override {}
    void TimerEventEnds() override {}
    void ImageChanged() override {}
    void PictureShown(DisplayPath path) override
    {
        ++shown;
        lastPath = path;
    }
};

// The path each platform must take: the shared-memory one on X11 (the
// tests' Xvfb has MIT-SHM), Qt's widget painting everywhere else. A run on
// a server without MIT-SHM names the fallback in KESTAVIN_TEST_DISPLAY_PATH.
DisplayPath expectedPath()
{
    if (const char* named = std::getenv("KESTAVIN_TEST_DISPLAY_PATH"))
        return std::string(named) == "SharedMemory" ? DisplayPath::SharedMemory : DisplayPath::WidgetPaint;
    return QGuiApplication::platformName() == QLatin1String("xcb") ? DisplayPath::SharedMemory
                                                                   : DisplayPath::WidgetPaint;
}

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        image = std::make_unique<TImage>(nullptr);
        image->Width = 30;
        image->Height = 20;
        widget = detail::widgetOf(*image);
        probe::watcher = &counter;
    }
    void TearDown() override { probe::watcher = nullptr; }

    void ShowAndSettle()
    {
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        QTest::qWait(50);
    }

    // What the screen shows of the image: read back from the X server on the
    // shared-memory path, as Qt paints the widget on the other.
    std::vector<std::uint32_t> Shown(int& width, int& height) { return drive::GrabControl(*image, width, height); }

    std::unique_ptr<TImage> image;
    QWidget* widget = nullptr;
    ShownCounter counter;
};

TEST_F(ImageTest, TakesThePathOfItsPlatform)
{
    EXPECT_EQ(detail::ImageDisplayPath(), expectedPath()) << "platform " << QGuiApplication::platformName().toStdString();
    const bool ownWindow = detail::ImageDisplayPath() == DisplayPath::SharedMemory;
    EXPECT_EQ(widget->testAttribute(Qt::WA_PaintOnScreen), ownWindow) << "Qt paints the image only on the fallback";
    image->Canvas->MoveTo(0, 0);
    EXPECT_EQ(image->Bitmap()->Store() != nullptr, ownWindow) << "the pixels live in shared memory only on the fast path";
}

TEST_F(ImageTest, GetsASurfaceOfItsOwnSizeWhenFirstDrawnOn)
{
    EXPECT_EQ(image->Bitmap(), nullptr);
    TCanvas* canvas = image->Canvas;
    ASSERT_NE(image->Bitmap(), nullptr);
    EXPECT_EQ(image->Bitmap()->Width(), 30);
    EXPECT_EQ(image->Bitmap()->Height(), 20);
    EXPECT_EQ(static_cast<TCanvas*>(image->Canvas), canvas) << "and keeps it";
}

TEST_F(ImageTest, ShowsItsBitmapOneToOne)
{
    image->Canvas->Brush->Color = clRed;
    image->Canvas->Rectangle(2, 3, 12, 9);
    image->Canvas->MoveTo(0, 19);
    image->Canvas->LineTo(30, 19);
    // Unshown, as Qt would paint it; shown, as the screen has it.
    for (const bool shown : {false, true}) {
        if (shown)
            ShowAndSettle();
        int width = 0;
        int height = 0;
        const std::vector<std::uint32_t> pixels = Shown(width, height);
        ASSERT_EQ(width, 30);
        ASSERT_EQ(height, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(pixels[static_cast<std::size_t>(y) * 30 + x], image->Bitmap()->Pixel(x, y))
                    << x << "," << y << (shown ? " on screen" : " unshown");
    }
}

TEST_F(ImageTest, ShowsItselfAgainWhenItsCanvasChanges)
{
    ShowAndSettle();
    const int before = counter.shown;
    image->Canvas->MoveTo(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.shown, before) << "moving the pen changes no pixel";
    image->Canvas->LineTo(10, 10);
    image->Canvas->LineTo(20, 0);
    for (int i = 0; i < 200 && counter.shown == before; ++i)
        QTest::qWait(10);
    EXPECT_EQ(counter.shown, before + 1) << "two canvas calls, one picture";
    EXPECT_EQ(counter.lastPath, detail::ImageDisplayPath());
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = Shown(width, height);
    ASSERT_EQ(pixels.size(), 30u * 20u);
    EXPECT_EQ(pixels[5 * 30 + 5], 0x000000u);
    EXPECT_EQ(pixels[5 * 30 + 15], 0x000000u);
    EXPECT_EQ(pixels[15 * 30 + 5], 0xFFFFFFu);
}

// Pictures that follow one another faster than the screen is looked at:
// the screen ends on the last one, whole.
TEST_F(ImageTest, EndsOnTheLastOfManyQuickPictures)
{
    ShowAndSettle();
    for (int frame = 0; frame < 20; ++frame) {
        const TColor colour = frame % 2 ? clRed : clBlue;
        image->Canvas->Pen->Color = colour;
        image->Canvas->Brush->Color = colour;
        image->Canvas->Rectangle(0, 0, 30, 20);
        QApplication::processEvents();
    }
    QTest::qWait(50);
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = Shown(width, height);
    ASSERT_EQ(pixels.size(), 30u * 20u);
    for (const std::uint32_t pixel : pixels)
        ASSERT_EQ(pixel, 0xFF0000u) << "the last picture, whole";
}

// ---------------------------------------------- the shared-memory path

// The X server the images are shown on, as the tests reach it: its
// process (a local server, as the shared-memory path has), to stop and
// limit it the way a busy or starved server would be.
pid_t serverProcess()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return -1;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(x11->connection()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return -1;
    return peer.pid > 0 ? peer.pid : -1;
}

/// The lowest descriptor number the process has free: a limit there makes
/// its next open fail.
int lowestFreeDescriptor(pid_t process)
{
    for (int descriptor = 0;; ++descriptor)
        if (!std::filesystem::exists("/proc/" + std::to_string(process) + "/fd/" + std::to_string(descriptor)))
            return descriptor;
}

/// Whether the screen shows the image all in one colour.
testing::AssertionResult showsAllIn(QWidget* widget, std::uint32_t colour)
{
    const std::vector<std::uint32_t> pixels =
        detail::x11::Read(widget->internalWinId(), widget->width(), widget->height());
    if (pixels.empty())
        return testing::AssertionFailure() << "the server shows nothing of the image";
    const auto other = std::find_if(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p != colour; });
    if (other == pixels.end())
        return testing::AssertionSuccess();
    const auto at = other - pixels.begin();
    char colours[40];
    std::snprintf(colours, sizeof colours, " is 0x%06X, not 0x%06X", *other, colour);
    return testing::AssertionFailure() << "pixel " << at % widget->width() << "," << at / widget->width() << colours;
}

void fill(TImage& image, TColor colour)
{
    image.Canvas->Pen->Color = colour;
    image.Canvas->Brush->Color = colour;
    image.Canvas->Rectangle(0, 0, image.Width, image.Height);
}

class SharedMemoryImageTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        if (detail::ImageDisplayPath() != DisplayPath::SharedMemory)
            GTEST_SKIP() << "the images take Qt's painting here";
        server = serverProcess();
        if (server < 0)
            GTEST_SKIP() << "the X server's process is not known here";
    }
    pid_t server = -1;
};

/// Stops the X server for a while, as a server busy elsewhere would be:
/// it reads nothing meanwhile. Going on again after `milliseconds`, or when
/// dropped.
class StoppedServer {
public:
    StoppedServer(pid_t server, int milliseconds) : server_(server)
    {
        kill(server_, SIGSTOP);
        resume_ = std::thread([this, milliseconds] {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            kill(server_, SIGCONT);
        });
    }
    ~StoppedServer()
    {
        resume_.join();
        kill(server_, SIGCONT);
    }
    StoppedServer(const StoppedServer&) = delete;
    StoppedServer& operator=(const StoppedServer&) = delete;

private:
    pid_t server_;
    std::thread resume_;
};

// The server reads a picture's pixels when it comes to the put, which may
// be well after the put was sent. The canvas must not draw the next picture
// into those pixels before then, or the screen shows a mixture of the two.
TEST_F(SharedMemoryImageTest, APictureDrawnWhileTheServerHasNotReadTheLastShowsTheLastWhole)
{
    ShowAndSettle();
    fill(*image, clRed);
    detail::ShowChangedImages();
    QTest::qWait(50);
    ASSERT_TRUE(showsAllIn(widget, 0xFF0000u));
    {
        const StoppedServer busy(server, 300);
        fill(*image, clBlue);
        detail::ShowChangedImages(); // the put waits in the socket
        fill(*image, clBlack);       // while the server has not read the blue pixels yet
        // Not shown yet: the screen has the blue picture, whole.
        EXPECT_TRUE(showsAllIn(widget, 0x0000FFu));
    }
    detail::ShowChangedImages();
    EXPECT_TRUE(showsAllIn(widget, 0x000000u));
}

// Qt's requests for the image's window (its making, its size) wait in Qt's
// own connection until Qt's loop sends them: a picture put before then,
// into a window that the server has not made or grown yet, would be cut
// off or lost until an exposure came round.
TEST_F(SharedMemoryImageTest, APictureDrawnAsTheImageGrowsShowsWholeWithoutAnExposure)
{
    ShowAndSettle(); // shown at 30 x 20, with no picture yet
    image->Width = 60;
    image->Height = 40;
    fill(*image, clRed); // its bitmap is made now, at the new size
    detail::ShowChangedImages();
    // Qt's requests, then ours, done, with no event handed to the widget.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    ASSERT_EQ(widget->width(), 60);
    EXPECT_TRUE(showsAllIn(widget, 0xFF0000u));
}

// Memory the server cannot take: a process out of descriptors cannot make
// it, a server out of descriptors cannot receive it. The bitmap keeps its
// pixels itself then, and the screen shows them all the same.
struct Refusal {
    const char* name;
    bool ours; // whose descriptors run out: ours, or the server's
};

std::ostream& operator<<(std::ostream& out, const Refusal& refusal) { return out << refusal.name; }

class RefusedMemoryTest : public SharedMemoryImageTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedMemoryTest, LeavesThePixelsToTheBitmapAndTheScreenShowsThem)
{
    const pid_t process = GetParam().ours ? getpid() : server;
    rlimit before{};
    ASSERT_EQ(prlimit(process, RLIMIT_NOFILE, nullptr, &before), 0) << std::strerror(errno);
    rlimit starved = before;
    starved.rlim_cur = static_cast<rlim_t>(lowestFreeDescriptor(process));
    ASSERT_EQ(prlimit(process, RLIMIT_NOFILE, &starved, nullptr), 0) << std::strerror(errno);
    image->Canvas->MoveTo(0, 0); // the bitmap and its memory are made now, the server asked and answered
    ASSERT_EQ(prlimit(process, RLIMIT_NOFILE, &before, nullptr), 0);
    EXPECT_EQ(image->Bitmap()->Store(), nullptr) << "the refused memory was handed to the bitmap";
    fill(*image, clRed);
    ShowAndSettle();
    detail::ShowChangedImages();
    QTest::qWait(50);
    EXPECT_TRUE(showsAllIn(widget, 0xFF0000u));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedMemoryTest,
                         testing::Values(Refusal{"OurDescriptorsRunOut", true}, Refusal{"TheServersRunOut", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
