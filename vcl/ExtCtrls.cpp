/*
 * Connects image and timer components to their platform peers. An image creates its bitmap on
 * first canvas use and from then on invalidates its peer when the canvas reports a change. A timer
 * starts or stops its peer whenever Interval or Enabled is set, and its ticks go out through the
 * Application.
 */
#include "ExtCtrls.h"

#include "FormLoader.h"
#include "Forms.h"
#include "backend/Backend.h"

namespace vcl {

TImage::TImage(TComponent* AOwner)
    : TControl(AOwner, backend::CreateImagePeer([this] { return Bitmap(); })), Canvas([this] { return canvas(); })
{
}

TImage::~TImage() = default;

TCanvas* TImage::canvas()
{
    if (!bitmap_) {
        // The size is taken once, so set Width and Height before the first use of Canvas; a later
        // resize keeps this bitmap.
        bitmap_ = std::make_unique<TBitmap>(width_, height_);
        bitmap_->Canvas->OnChange = [this] { static_cast<backend::ImagePeer&>(Peer()).Invalidate(); };
    }
    return bitmap_->Canvas;
}

struct TTimer::Impl {
    std::unique_ptr<backend::TimerPeer> peer;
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
    impl_->peer = backend::CreateTimerPeer([this] {
        if (OnTimer)
            Application->Dispatch(OnTimer, this);
    });
    // With the defaults the timer is already started here, at 1000 ms, so a tick may find no
    // handler set yet.
    restart();
}

TTimer::~TTimer() = default;

void TTimer::restart()
{
    // A classic timer with interval 0 never fires; a platform's may fire at every pass of its loop.
    if (enabled_ && interval_ > 0)
        impl_->peer->Start(interval_);
    else
        impl_->peer->Stop();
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
