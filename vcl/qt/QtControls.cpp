// The controls' widgets: a label, a push button and the image that shows a
// bitmap.
#include "FontMapping.h"
#include "QtBridge.h"
#include "Stats.h"

#include "vcl/Bitmap.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace vcl::backend {

namespace {

using detail::QtPeer;
using detail::toQString;

class QtLabelPeer : public QtPeer<LabelPeer> {
public:
    QtLabelPeer()
    {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText); // a caption is text, never markup
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(0, 0, 0, 0);
        widget = label;
    }

    void SetCaption(const std::string& text) override { label()->setText(toQString(text)); }

    void SetFont(const TFont& font) override
    {
        label()->setFont(toQFont(font));
        QPalette palette = label()->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(ColorToRGB(font.Color)));
        label()->setPalette(palette);
    }

    TextExtent MeasureText(const std::string& text) const override
    {
        const QFontMetrics metrics(label()->font());
        return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget.data()); }
};

class QtButtonPeer : public QtPeer<ButtonPeer> {
public:
    explicit QtButtonPeer(std::function<void()> onClick)
    {
        auto* button = new QPushButton;
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false); // Enter must not click a button that merely has focus
        QObject::connect(button, &QPushButton::clicked, std::move(onClick));
        widget = button;
    }

    void SetCaption(const std::string& text) override { button()->setText(toQString(text)); }
    void SetFont(const TFont& font) override { button()->setFont(toQFont(font)); }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget.data()); }
};

/// Copies the bitmap out and nothing else, like a back buffer: all drawing
/// has already happened in the bitmap by the time Qt asks for a paint.
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(std::function<const TBitmap*()> bitmap) : bitmap_(std::move(bitmap))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    /// A frame makes dozens of canvas calls; asking Qt once until the next
    /// paint spares it merging the same whole-widget rectangle dozens of times.
    void requestRepaint()
    {
        if (repaintRequested_)
            return;
        repaintRequested_ = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        repaintRequested_ = false;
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
        stats::ImagePainted();
    }

private:
    std::function<const TBitmap*()> bitmap_;
    bool repaintRequested_ = false;
};

class QtImagePeer : public QtPeer<ImagePeer> {
public:
    explicit QtImagePeer(std::function<const TBitmap*()> bitmap) { widget = new ImageWidget(std::move(bitmap)); }

    void Invalidate() override
    {
        stats::CanvasChanged();
        if (widget)
            static_cast<ImageWidget*>(widget.data())->requestRepaint();
    }
};

} // namespace

std::unique_ptr<LabelPeer> CreateLabelPeer()
{
    return std::make_unique<QtLabelPeer>();
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(std::function<void()> onClick)
{
    return std::make_unique<QtButtonPeer>(std::move(onClick));
}

std::unique_ptr<ImagePeer> CreateImagePeer(std::function<const TBitmap*()> bitmap)
{
    return std::make_unique<QtImagePeer>(std::move(bitmap));
}

} // namespace vcl::backend
