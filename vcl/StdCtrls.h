#pragma once
// Labels.

#include "Controls.h"
#include "Graphics.h"
#include "Property.h"

#include <string>

namespace vcl {

/// A line of text. With AutoSize (the default) it sizes itself to its text
/// in its font, keeping its top left corner.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    ~TLabel() override;

    const char* ClassName() const override { return "TLabel"; }

    Property<std::string> Caption;
    /// The label's own font; it is used when ParentFont is off.
    TFont* const Font;
    bool ParentFont = true;
    bool AutoSize = true;

    bool ReadProperty(const FormProperty& property, FormLoader& loader) override;
    void Loaded() override;

protected:
    void SetBounds(int left, int top, int width, int height) override;

private:
    void applyFont();
    void fitToText();

    TFont font_;
    std::string caption_;
};

} // namespace vcl
