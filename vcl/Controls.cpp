/*
 * Ties a control's properties to its platform widget. The property setters go through SetBounds or
 * SetAccessibleText, which store the new values and pass them to the peer; the getters read the
 * stored copies, not the widget.
 */
#include "Controls.h"

#include "FormLoader.h"
#include "backend/Backend.h"

namespace vcl {

TControl::TControl(TComponent* AOwner, std::unique_ptr<backend::ControlPeer> peer)
    : TComponent(AOwner),
      Left([this] { return left_; }, [this](const int& v) { SetBounds(v, top_, width_, height_); }),
      Top([this] { return top_; }, [this](const int& v) { SetBounds(left_, v, width_, height_); }),
      Width([this] { return width_; }, [this](const int& v) { SetBounds(left_, top_, v, height_); }),
      Height([this] { return height_; }, [this](const int& v) { SetBounds(left_, top_, width_, v); }),
      AccessibleName([this] { return accessibleName_; },
                     [this](const std::string& v) { SetAccessibleText(v, accessibleDescription_); }),
      AccessibleDescription([this] { return accessibleDescription_; },
                            [this](const std::string& v) { SetAccessibleText(accessibleName_, v); }),
      peer_(std::move(peer))
{
}

// Defined here because the header only forward-declares ControlPeer, and deleting one needs its
// full type.
TControl::~TControl() = default;

// A single-property setter passes the other three fields unchanged, so each assignment sends the
// peer a full rectangle: Left = 5 on a 10 x 20 control at 0, 0 sends 5, 0, 10, 20.
void TControl::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    peer_->SetBounds(left, top, width, height);
}

void TControl::SetAccessibleText(const std::string& name, const std::string& description)
{
    // Both texts are compared because the peer gets them as a pair.
    if (name == accessibleName_ && description == accessibleDescription_)
        return;
    accessibleName_ = name;
    accessibleDescription_ = description;
    peer_->SetAccessibleText(name, description);
}

bool TControl::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    const std::string& name = property.name;
    if (name == "Left")
        Left = loader.Integer(property);
    else if (name == "Top")
        Top = loader.Integer(property);
    else if (name == "Width")
        Width = loader.Integer(property, 0);
    else if (name == "Height")
        Height = loader.Integer(property, 0);
    else
        return TComponent::ReadProperty(property, loader);
    return true;
}

} // namespace vcl
