#include "Menus.h"

#include "FormLoader.h"
#include "Forms.h"
#include "QtBridge.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace vcl {

namespace {

QKeySequence keySequence(TShortCut shortCut)
{
    const int key = detail::qtKeyOf(shortCut & 0xFF);
    if (shortCut == 0 || key == 0)
        return {};
    int modifiers = 0;
    if (shortCut & scShift)
        modifiers |= Qt::SHIFT;
    if (shortCut & scCtrl)
        modifiers |= Qt::CTRL;
    if (shortCut & scAlt)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

} // namespace

bool IsValidShortCut(TShortCut shortCut)
{
    if (shortCut == 0)
        return true;
    if (shortCut & ~(0xFF | scShift | scCtrl | scAlt))
        return false;
    return detail::qtKeyOf(shortCut & 0xFF) != 0;
}

struct TMenuItem::Impl {
    QAction action;
    std::unique_ptr<QMenu> submenu; // made when the first item is added
    std::string caption;
    TShortCut shortCut = 0;
};

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner),
      Caption([this] { return impl_->caption; },
              [this](const std::string& v) {
                  impl_->caption = v;
                  impl_->action.setText(detail::toQString(v));
                  if (impl_->submenu)
                      impl_->submenu->setTitle(detail::toQString(v));
              }),
      ShortCut([this] { return impl_->shortCut; },
               [this](const TShortCut& v) {
                   impl_->shortCut = v;
                   impl_->action.setShortcut(keySequence(v));
               }),
      impl_(std::make_unique<Impl>())
{
    QObject::connect(&impl_->action, &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::Click()
{
    if (OnClick)
        Application->Dispatch(OnClick, this);
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!impl_->submenu) {
        impl_->submenu = std::make_unique<QMenu>(detail::toQString(impl_->caption));
        impl_->action.setMenu(impl_->submenu.get());
    }
    items_.push_back(item);
    impl_->submenu->addAction(&item->impl().action);
}

bool TMenuItem::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    if (property.name == "Caption") {
        Caption = loader.String(property);
    } else if (property.name == "ShortCut") {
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
    return Items->AdoptChild(child);
}

int detail::qtKeyOf(int virtualKey)
{
    if (virtualKey >= 112 && virtualKey <= 123) // F1 .. F12
        return Qt::Key_F1 + (virtualKey - 112);
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey; // Qt's codes for letters and digits are their ASCII codes
    switch (virtualKey) {
    case 8: return Qt::Key_Backspace;
    case 9: return Qt::Key_Tab;
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    case 32: return Qt::Key_Space;
    case 45: return Qt::Key_Insert;
    case 46: return Qt::Key_Delete;
    default: return 0;
    }
}

QAction* detail::actionOf(const TMenuItem& item)
{
    return &item.impl().action;
}

void detail::attachMenu(TMainMenu* menu, QMainWindow& window)
{
    QMenuBar* bar = window.menuBar();
    bar->clear();
    if (!menu) {
        bar->hide();
        return;
    }
    for (int i = 0; i < menu->Items->Count(); ++i)
        bar->addAction(&menu->Items->Items(i)->impl().action);
    bar->show();
}

} // namespace vcl
