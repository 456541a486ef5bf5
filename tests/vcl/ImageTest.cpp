#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/qt/QtBridge.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vcl;

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        image = std::make_unique<TImage>(nullptr);
        image->Width = 30;
        image->Height = 20;
        widget = detail::widgetOf(*image);
        widget->installEventFilter(&counter);
    }
    std::unique_ptr<TImage> image;
    QWidget* widget = nullptr;
    PaintCounter counter;
};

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
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(30, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFFu, image->Bitmap()->Pixel(x, y)) << x << "," << y;
}

TEST_F(ImageTest, RepaintsWhenItsCanvasChanges)
{
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    QApplication::processEvents();
    const int before = counter.paints;
    image->Canvas->MoveTo(0, 0);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, before) << "moving the pen changes no pixel";
    image->Canvas->LineTo(10, 10);
    for (int i = 0; i < 200 && counter.paints == before; ++i)
        QTest::qWait(10);
    EXPECT_GT(counter.paints, before);
    const QImage shown = widget->grab().toImage();
    EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFFu, 0x000000u);
}

} // namespace
