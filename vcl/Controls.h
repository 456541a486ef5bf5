#pragma once
// Visual controls: a component with a place and a size on its form.

#include "Classes.h"
#include "Property.h"

#include <memory>

namespace vcl {

namespace backend {
class ControlPeer; // the platform's widget behind a control (vcl/backend/Backend.h)
}

class TControl : public TComponent {
public:
    TControl(TComponent* AOwner, std::unique_ptr<backend::ControlPeer> peer);
    ~TControl() override;

    Property<int> Left;
    Property<int> Top;
    Property<int> Width;
    Property<int> Height;

    bool ReadProperty(const FormProperty& property, FormLoader& loader) override;

    backend::ControlPeer& Peer() const { return *peer_; }

protected:
    /// Moves and sizes the widget; controls that size themselves override it.
    virtual void SetBounds(int left, int top, int width, int height);

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;

private:
    std::unique_ptr<backend::ControlPeer> peer_;
};

} // namespace vcl
