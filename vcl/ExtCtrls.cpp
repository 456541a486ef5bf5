#include "ExtCtrls.h"

#include "FormLoader.h"
#include "Forms.h"
#include "QtBridge.h"
#include "Stats.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

namespace vcl {

namespace {

/// Copies the bitmap out and nothing else, like a back buffer: all drawing
/// has already happened in the bitmap by the time Qt asks for a paint.
class ImageWidget : public QWidget {
public:
    explicit ImageWidget(const TImage& image) : image_(image) { setAttribute(Qt::WA_OpaquePaintEvent); }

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
        const TBitmap* bitmap = image_.Bitmap();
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
    const TImage& image_;
    bool repaintRequested_ = false;
};

} // namespace

TImage::TImage(TComponent* AOwner) : TControl(AOwner), Canvas([this] { return canvas(); })
{
    Handle().widget = new ImageWidget(*this);
}

TImage::~TImage() = default;

TCanvas* TImage::canvas()
{
    if (!bitmap_) {
        bitmap_ = std::make_unique<TBitmap>(width_, height_);
        bitmap_->Canvas->OnChange = [this] {
            stats::CanvasChanged();
            if (QWidget* w = detail::widgetOf(*this))
                static_cast<ImageWidget*>(w)->requestRepaint();
        };
    }
    return bitmap_->Canvas;
}

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* AOwner)
    : TComponent(AOwner),
      Interval([this] { return interval_; },
               [this](const int& v) {
                   interval_ = v;
                   restart();
               }),
      Enabled([this] { return enabled_; },
              [this](const bool& v) {
                  enabled_ = v;
                  restart();
              }),
      impl_(std::make_unique<Impl>())
{
    impl_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        const stats::TimerEvent counted;
        if (OnTimer)
            Application->Dispatch(OnTimer, this);
    });
    restart();
}

TTimer::~TTimer() = default;

void TTimer::restart()
{
    // A classic timer with interval 0 never fires; Qt's would fire at every pass of the loop.
    if (enabled_ && interval_ > 0)
        impl_->timer.start(interval_);
    else
        impl_->timer.stop();
}

bool TTimer::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    if (property.name == "Interval")
        Interval = loader.Integer(property, 0, INT_MAX);
    else if (property.name == "Enabled")
        Enabled = loader.Boolean(property);
    else if (property.name == "OnTimer")
        OnTimer = loader.Handler(property);
    else
        return TComponent::ReadProperty(property, loader);
    return true;
}

} // namespace vcl
