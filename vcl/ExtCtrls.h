#pragma once
// Image controls and timers.

#include "Bitmap.h"
#include "Canvas.h"
#include "Classes.h"
#include "Controls.h"
#include "Property.h"

#include <memory>

namespace vcl {

/// Shows a bitmap 1:1. Without a picture it gets a drawing surface of its
/// own width and height the first time its Canvas is used, keeps it, and
/// repaints whenever something is drawn on it.
class TImage : public TControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    const char* ClassName() const override { return "TImage"; }

    ReadOnlyProperty<TCanvas*> Canvas;

    /// The bitmap behind the canvas, or null before the first drawing.
    const TBitmap* Bitmap() const { return bitmap_.get(); }

private:
    TCanvas* canvas();

    std::unique_ptr<TBitmap> bitmap_;
};

/// Fires OnTimer through the message loop every Interval milliseconds while
/// Enabled, on the platform's precise timer.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    const char* ClassName() const override { return "TTimer"; }

    Property<int> Interval;
    Property<bool> Enabled;
    TNotifyEvent OnTimer;

    bool ReadProperty(const FormProperty& property, FormLoader& loader) override;

    struct Impl;

private:
    void restart();

    int interval_ = 1000;
    bool enabled_ = true;
    std::unique_ptr<Impl> impl_;
};

} // namespace vcl
