#pragma once
// Visual controls: a component with a place and a size on its form.

#include "Classes.h"
#include "Property.h"

#include <memory>
#include <string>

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
    /// What assistive technology (a screen reader) says for the control: a
    /// short name, empty for the control's own caption, and a longer
    /// description read after it. A change reaches the platform only when
    /// the text is new, so the same text is never announced twice.
    Property<std::string> AccessibleName;
    Property<std::string> AccessibleDescription;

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
    void SetAccessibleText(const std::string& name, const std::string& description);

    std::string accessibleName_;
    std::string accessibleDescription_;
    std::unique_ptr<backend::ControlPeer> peer_;
};

} // namespace vcl
