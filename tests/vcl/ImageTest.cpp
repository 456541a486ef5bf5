#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/qt/ImageDisplay.h"
#include "vcl/qt/Probe.h"
#include "vcl/qt/QtBridge.h"
#include "vcl/testing/Testing.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

} // namespace
