// The image peer: a widget that shows a bitmap 1:1, by the fastest path the
// platform offers (vcl/qt/ImageDisplay.h).
#include "ImageDisplay.h"
#include "seam/Probe.h"
#include "QtBridge.h"
#include "X11SharedImage.h"

#include "vcl/Bitmap.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <utility>
#include <vector>

namespace vcl::backend {

namespace {

using detail::DisplayPath;

class ImageWidget;

// Images drawn on since they were last shown, and whether a showing of them
// is due already (an ImagesShownAfter lives, or one is posted to the loop).
std::vector<QPointer<ImageWidget>> changedImages;
int showAfterDepth = 0;
bool showingPosted = false;

class ImageWidget : public QWidget {
public:
    explicit ImageWidget(std::function<const TBitmap*()> bitmap)
        : bitmap_(std::move(bitmap)), path_(detail::ImageDisplayPath())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (path_ == DisplayPath::SharedMemory) {
            // A native window of its own that Qt never paints: the server
            // puts the bitmap there. Its parent and siblings stay as they are.
            setAttribute(Qt::WA_NativeWindow);
            setAttribute(Qt::WA_DontCreateNativeAncestors);
            setAttribute(Qt::WA_PaintOnScreen);
            setAttribute(Qt::WA_NoSystemBackground);
        }
    }

    DisplayPath Path() const { return path_; }

    QPaintEngine* paintEngine() const override
    {
        return path_ == DisplayPath::SharedMemory ? nullptr : QWidget::paintEngine();
    }

    /// A frame makes dozens of canvas calls; one showing is enough.
    void requestRepaint()
    {
        if (changed_)
            return;
        changed_ = true;
        if (path_ == DisplayPath::WidgetPaint) {
            update();
            return;
        }
        changedImages.push_back(this);
        if (showAfterDepth == 0 && !showingPosted) {
            showingPosted = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), detail::ShowChangedImages, Qt::QueuedConnection);
        }
    }

    /// Puts the bitmap into the native window (the shared-memory path).
    void put()
    {
        changed_ = false;
        const WId window = internalWinId();
        if (!window || !isVisible())
            return; // its first exposure shows it
        if (const TBitmap* bitmap = bitmap_()) {
            detail::x11::Put(*bitmap, window);
            probe::PictureShown(path_);
        } else {
            detail::x11::Fill(window, width(), height(), palette().window().color().rgb() & 0xFFFFFFu);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // An exposure of the native window; a grab paints through Qt below.
        if (path_ == DisplayPath::SharedMemory && !redirected(nullptr)) {
            put();
            return;
        }
        if (path_ == DisplayPath::WidgetPaint)
            changed_ = false; // a grab on the other path leaves the put that is due
        QPainter painter(this);
        const TBitmap* bitmap = bitmap_();
        if (!bitmap) {
            painter.fillRect(rect(), palette().window());
            return;
        }
        // Wraps the pixels without a copy; the bitmap outlives the paint.
        const QImage pixels(reinterpret_cast<const uchar*>(bitmap->ScanLine(0)), bitmap->Width(), bitmap->Height(),
                            static_cast<qsizetype>(bitmap->Width()) * 4, QImage::Format_RGB32);
        // 1:1 in device pixels too: a scaled screen magnifies by whole pixels, never smooths.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPoint(0, 0), pixels);
        if (path_ == DisplayPath::WidgetPaint)
            probe::PictureShown(path_);
    }

private:
    std::function<const TBitmap*()> bitmap_;
    const DisplayPath path_;
    bool changed_ = false;
};

/// An image is a picture to assistive technology, with the name and the
/// description the body gives it, not an empty filler.
QAccessibleInterface* imageAccessible(const QString& key, QObject* object)
{
    if (key != QLatin1String("QWidget"))
        return nullptr;
    auto* image = dynamic_cast<ImageWidget*>(object);
    return image ? new QAccessibleWidget(image, QAccessible::Graphic) : nullptr;
}

class QtImagePeer : public detail::QtPeer<ImagePeer> {
public:
    explicit QtImagePeer(std::function<const TBitmap*()> bitmap)
    {
        static const bool factoryInstalled = (QAccessible::installFactory(imageAccessible), true);
        (void)factoryInstalled;
        widget = new ImageWidget(std::move(bitmap));
    }

    void Invalidate() override
    {
        probe::ImageChanged();
        if (widget)
            image()->requestRepaint();
    }

    std::unique_ptr<PixelStore> CreatePixelStore(int width, int height) override
    {
        if (!widget || image()->Path() != DisplayPath::SharedMemory)
            return nullptr;
        // Null if the server refuses it after all: the bitmap then keeps its
        // own pixels, and Put sends them through the socket.
        return detail::x11::SharedPixels(width, height);
    }

private:
    ImageWidget* image() const { return static_cast<ImageWidget*>(widget.data()); }
};

} // namespace

std::unique_ptr<ImagePeer> CreateImagePeer(std::function<const TBitmap*()> bitmap)
{
    return std::make_unique<QtImagePeer>(std::move(bitmap));
}

} // namespace vcl::backend

namespace vcl::detail {

DisplayPath ImageDisplayPath()
{
    static const DisplayPath path = [] {
        if (!x11::Available())
            return DisplayPath::WidgetPaint;
        // Making the images native must not make the labels and buttons beside them native too.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        return DisplayPath::SharedMemory;
    }();
    return path;
}

void ShowChangedImages()
{
    backend::showingPosted = false;
    std::vector<QPointer<backend::ImageWidget>> images;
    images.swap(backend::changedImages);
    for (const QPointer<backend::ImageWidget>& image : images)
        if (image)
            image->put();
}

ImagesShownAfter::ImagesShownAfter()
{
    ++backend::showAfterDepth;
}

ImagesShownAfter::~ImagesShownAfter()
{
    if (--backend::showAfterDepth == 0)
        ShowChangedImages();
}

} // namespace vcl::detail
