/*
 * Connects menu items to the platform's menu entries and checks which shortcut codes can be bound.
 * Each item keeps its property values beside its peer: setters store a value and pass it on,
 * getters read the stored copy. Choosing an entry calls back into Click, while the form loader
 * fills items through ReadProperty and nests them through AdoptChild.
 */
#include "Menus.h"

#include "FormLoader.h"
#include "Forms.h"
#include "backend/Backend.h"

namespace vcl {

namespace {

// The keys a shortcut may name: F1 to F12, letters, digits and a few
// editing keys, by their classic virtual key codes.
bool isBindableKey(int virtualKey)
{
    if (virtualKey >= 112 && virtualKey <= 123) // F1 .. F12
        return true;
    // Letters count by their uppercase codes only: 112 is lowercase 'p' in ASCII, but here it
    // means F1.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return true;
    switch (virtualKey) {
    case 8:  // Backspace
    case 9:  // Tab
    case 13: // Enter
    case 27: // Escape
    case 32: // Space
    case 45: // Insert
    case 46: // Delete
        return true;
    default:
        return false;
    }
}

// Splits a code into key and modifiers: 16496 is 0x4070, so the low byte gives 112 (F1) and the
// scCtrl bit is set. Zero or an unbindable key gives an empty stroke.
backend::KeyStroke keyStroke(TShortCut shortCut)
{
    const int key = shortCut & 0xFF;
    if (shortCut == 0 || !isBindableKey(key))
        return {};
    return {key, (shortCut & scShift) != 0, (shortCut & scCtrl) != 0, (shortCut & scAlt) != 0};
}

} // namespace

bool IsValidShortCut(TShortCut shortCut)
{
    // Zero means no shortcut, which is a valid setting.
    if (shortCut == 0)
        return true;
    if (shortCut & ~(0xFF | scShift | scCtrl | scAlt))
        return false;
    return isBindableKey(shortCut & 0xFF);
}

struct TMenuItem::Impl {
    std::unique_ptr<backend::MenuItemPeer> peer;
    std::string caption;
    TShortCut shortCut = 0;
    bool checked = false;
};

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner),
      Caption([this] { return impl_->caption; },
              [this](const std::string& v) {
                  impl_->caption = v;
                  impl_->peer->SetCaption(v);
              }),
      ShortCut([this] { return impl_->shortCut; },
               [this](const TShortCut& v) {
                   impl_->shortCut = v;
                   impl_->peer->SetShortCut(keyStroke(v));
               }),
      AccessibleChecked([this] { return impl_->checked; },
                        [this](const bool& v) {
                            impl_->checked = v;
                            impl_->peer->SetAccessibleChecked(v);
                        }),
      impl_(std::make_unique<Impl>())
{
    // The setters dereference the peer, so it must exist before any property is assigned. The
    // callback holds this item's address.
    impl_->peer = backend::CreateMenuItemPeer([this] { Click(); });
}

TMenuItem::~TMenuItem() = default;

backend::MenuItemPeer& TMenuItem::Peer() const
{
    return *impl_->peer;
}

void TMenuItem::Click()
{
    if (OnClick)
        Application->Dispatch(OnClick, this);
}

void TMenuItem::Add(TMenuItem* item)
{
    // Only the pointer is kept, so destroying this item's list does not delete the child.
    items_.push_back(item);
    impl_->peer->Add(item->Peer());
}

bool TMenuItem::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    if (property.name == "Caption") {
        Caption = loader.String(property);
    } else if (property.name == "ShortCut") {
        // The upper bound leaves room for scAlt, the highest modifier bit.
        const int code = loader.Integer(property, 0, 0xFFFF);
        if (!IsValidShortCut(code))
            FormLoader::Fail(property.line, "the shortcut " + std::to_string(code) + " names no key");
        ShortCut = code;
    } else if (property.name == "OnClick") {
        OnClick = loader.Handler(property);
    } else {
        return TComponent::ReadProperty(property, loader);
    }
    return true;
}

bool TMenuItem::AdoptChild(TComponent* child)
{
    auto* item = dynamic_cast<TMenuItem*>(child);
    if (item)
        Add(item);
    return item != nullptr;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) {}

TMainMenu::~TMainMenu() = default;

bool TMainMenu::AdoptChild(TComponent* child)
{
    // Top-level items hang under the root item, which refuses children that are not menu items.
    return Items->AdoptChild(child);
}

} // namespace vcl
