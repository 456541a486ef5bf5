#pragma once
// Push buttons.

#include "Controls.h"
#include "Property.h"

#include <string>

namespace vcl {

/// A push button (the classic bitmap button, here always without a glyph).
/// Tab reaches it in TabOrder; Space or a click runs OnClick.
class TBitBtn : public TControl {
public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;

    const char* ClassName() const override { return "TBitBtn"; }

    Property<std::string> Caption;
    int TabOrder = -1;
    TNotifyEvent OnClick;

    /// What a click does, through the message loop's exception handling.
    void Click();

    bool ReadProperty(const FormProperty& property, FormLoader& loader) override;
    void Loaded() override;

private:
    std::string caption_;
};

} // namespace vcl
