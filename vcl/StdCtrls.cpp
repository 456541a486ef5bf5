#include "StdCtrls.h"

#include "FontMapping.h"
#include "FormLoader.h"
#include "Forms.h"
#include "QtBridge.h"

#include <QFontMetrics>
#include <QLabel>

namespace vcl {

namespace {

QLabel* labelOf(const TControl& control)
{
    return static_cast<QLabel*>(detail::widgetOf(control));
}

} // namespace

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner),
      Caption([this] { return caption_; },
              [this](const std::string& v) {
                  caption_ = v;
                  labelOf(*this)->setText(detail::toQString(v));
                  fitToText();
              }),
      Font(&font_)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText); // a caption is text, never markup
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 0);
    Handle().widget = label;
    applyFont();
}

TLabel::~TLabel() = default;

void TLabel::applyFont()
{
    const TFont* font = &font_;
    if (ParentFont)
        if (auto* form = dynamic_cast<TForm*>(Owner()))
            font = form->Font;
    QLabel* label = labelOf(*this);
    label->setFont(toQFont(*font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(ColorToRGB(font->Color)));
    label->setPalette(palette);
    fitToText();
}

void TLabel::fitToText()
{
    if (!AutoSize)
        return;
    const QFontMetrics metrics(labelOf(*this)->font());
    TControl::SetBounds(left_, top_, metrics.horizontalAdvance(detail::toQString(caption_)), metrics.height());
}

void TLabel::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    fitToText();
}

bool TLabel::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    if (property.name == "Caption")
        Caption = loader.String(property);
    else if (property.name == "ParentFont")
        ParentFont = loader.Boolean(property);
    else if (property.name == "AutoSize")
        AutoSize = loader.Boolean(property);
    else if (loader.Font(property, font_))
        ParentFont = false; // as in the classic library, a font of its own ends the parent's
    else
        return TControl::ReadProperty(property, loader);
    return true;
}

void TLabel::Loaded()
{
    applyFont();
}

} // namespace vcl
