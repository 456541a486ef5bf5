#pragma once
// The window's main menu and its items.

#include "Classes.h"
#include "Property.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TForm;

namespace backend {
class MenuItemPeer; // the platform's menu entry behind an item (vcl/backend/Backend.h)
}

/// A shortcut as the classic library codes it: a virtual key code (F1 is
/// 112) plus scShift, scCtrl and scAlt.
using TShortCut = int;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    const char* ClassName() const override { return "TMenuItem"; }

    Property<std::string> Caption;
    Property<TShortCut> ShortCut;
    /// Makes the item one of a set of choices for assistive technology,
    /// checked or not, from the first assignment on; unlike a classic
    /// Checked it draws no mark.
    Property<bool> AccessibleChecked;
    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    void Add(TMenuItem* item);

    /// What choosing the item does: its OnClick, through the message loop's
    /// exception handling.
    void Click();

    bool ReadProperty(const FormProperty& property, FormLoader& loader) override;
    bool AdoptChild(TComponent* child) override;

    backend::MenuItemPeer& Peer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    const char* ClassName() const override { return "TMainMenu"; }

    /// The top-level items, left to right.
    TMenuItem* const Items;

    bool AdoptChild(TComponent* child) override;
};

/// True when the shortcut code names a key the platform can bind.
bool IsValidShortCut(TShortCut shortCut);

} // namespace vcl
