/*
 * Keeps a label's text, font and size in step with its platform peer. Setting the caption,
 * applying the font and setting the bounds all end in fitToText, which with AutoSize on resizes
 * the control to the text as the peer measures it.
 */
#include "StdCtrls.h"

#include "FormLoader.h"
#include "Forms.h"
#include "backend/Backend.h"

namespace vcl {

namespace {

// The cast holds because TLabel's constructor hands TControl a peer from CreateLabelPeer.
backend::LabelPeer& labelOf(const TControl& control)
{
    return static_cast<backend::LabelPeer&>(control.Peer());
}

} // namespace

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, backend::CreateLabelPeer()),
      Caption([this] { return caption_; },
              [this](const std::string& v) {
                  caption_ = v;
                  labelOf(*this).SetCaption(v);
                  fitToText();
              }),
      Font(&font_)
{
    applyFont();
}

TLabel::~TLabel() = default;

void TLabel::applyFont()
{
    const TFont* font = &font_;
    if (ParentFont)
        if (auto* form = dynamic_cast<TForm*>(Owner()))
            font = form->Font;
    // The font goes to the peer before fitToText, since MeasureText uses the font last set.
    labelOf(*this).SetFont(*font);
    fitToText();
}

void TLabel::fitToText()
{
    if (!AutoSize)
        return;
    const backend::TextExtent extent = labelOf(*this).MeasureText(caption_);
    // The qualified call bypasses TLabel's override, which would call back here without end.
    TControl::SetBounds(left_, top_, extent.width, extent.height);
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
    // ReadProperty only stores ParentFont, AutoSize and the font, so they take effect here.
    applyFont();
}

} // namespace vcl
