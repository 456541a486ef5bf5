#include "Buttons.h"

#include "FontMapping.h"
#include "FormLoader.h"
#include "Forms.h"
#include "QtBridge.h"

#include <QPushButton>

namespace vcl {

namespace {

QPushButton* buttonOf(const TControl& control)
{
    return static_cast<QPushButton*>(detail::widgetOf(control));
}

} // namespace

TBitBtn::TBitBtn(TComponent* AOwner)
    : TControl(AOwner),
      Caption([this] { return caption_; },
              [this](const std::string& v) {
                  caption_ = v;
                  buttonOf(*this)->setText(detail::toQString(v));
              })
{
    auto* button = new QPushButton;
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false); // Enter must not click a button that merely has focus
    QObject::connect(button, &QPushButton::clicked, [this] { Click(); });
    Handle().widget = button;
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::Click()
{
    if (OnClick)
        Application->Dispatch(OnClick, this);
}

bool TBitBtn::ReadProperty(const FormProperty& property, FormLoader& loader)
{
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

void TBitBtn::Loaded()
{
    // The form's font, as a control with ParentFont on takes it.
    if (auto* form = dynamic_cast<TForm*>(Owner()))
        buttonOf(*this)->setFont(toQFont(*form->Font));
}

} // namespace vcl
