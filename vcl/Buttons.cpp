/*
 * A push button that keeps its caption and handler here and passes what is visible to a platform
 * peer. Clicks come back from the peer through Click, and the form loader fills the properties in
 * through ReadProperty.
 */
#include "Buttons.h"

#include "FormLoader.h"
#include "Forms.h"
#include "backend/Backend.h"

namespace vcl {

namespace {

backend::ButtonPeer& buttonOf(const TControl& control)
{
    return static_cast<backend::ButtonPeer&>(control.Peer());
}

} // namespace

TBitBtn::TBitBtn(TComponent* AOwner)
    : TControl(AOwner, backend::CreateButtonPeer([this] { Click(); })),
      Caption([this] { return caption_; },
              [this](const std::string& v) {
                  // The copy kept here is what reading Caption returns, without asking the peer.
                  caption_ = v;
                  buttonOf(*this).SetCaption(v);
              })
{
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::Click()
{
    if (OnClick)
        Application->Dispatch(OnClick, this);
}

bool TBitBtn::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    // Assigning Caption runs its setter, so the loaded text reaches the peer too.
    if (property.name == "Caption")
        Caption = loader.String(property);
    else if (property.name == "TabOrder")
        TabOrder = loader.Integer(property, 0, 10000);
    else if (property.name == "OnClick")
        OnClick = loader.Handler(property);
    else
        return TControl::ReadProperty(property, loader);
    return true;
}

// With an owner that is not a form the cast gives null and no font is set.
void TBitBtn::Loaded()
{
    // The form's font, as a control with ParentFont on takes it.
    if (auto* form = dynamic_cast<TForm*>(Owner()))
        buttonOf(*this).SetFont(*form->Font);
}

} // namespace vcl
