// Menu items as actions: in the menu bar, or in the submenu of the item
// above them.
#include "QtBridge.h"

#include "vcl/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <utility>

namespace vcl::backend {

namespace {

QKeySequence keySequence(const KeyStroke& key)
{
    const int qtKey = detail::qtKeyOf(key.virtualKey);
    if (key.virtualKey == 0 || qtKey == 0)
        return {};
    int modifiers = 0;
    if (key.shift)
        modifiers |= Qt::SHIFT;
    if (key.ctrl)
        modifiers |= Qt::CTRL;
    if (key.alt)
        modifiers |= Qt::ALT;
    return QKeySequence(qtKey | modifiers);
}

class QtMenuItemPeer : public MenuItemPeer {
public:
    explicit QtMenuItemPeer(std::function<void()> onChosen)
    {
        QObject::connect(&action, &QAction::triggered, std::move(onChosen));
    }

    void SetCaption(const std::string& text) override
    {
        action.setText(detail::toQString(text));
        if (submenu)
            submenu->setTitle(detail::toQString(text));
    }

    void SetShortCut(const KeyStroke& key) override { action.setShortcut(keySequence(key)); }

    /// A Qt menu tells an item's checked state only with the checkable
    /// action's mark, which the classic menu does not draw: the state stays
    /// with the body here, and the desktop's menu says only the captions.
    void SetAccessibleChecked(bool) override {}

    void Add(MenuItemPeer& child) override
    {
        if (!submenu) {
            submenu = std::make_unique<QMenu>(action.text());
            action.setMenu(submenu.get());
        }
        submenu->addAction(&static_cast<QtMenuItemPeer&>(child).action);
    }

    QAction action;
    std::unique_ptr<QMenu> submenu; // made when the first item is added
};

} // namespace

std::unique_ptr<MenuItemPeer> CreateMenuItemPeer(std::function<void()> onChosen)
{
    return std::make_unique<QtMenuItemPeer>(std::move(onChosen));
}

} // namespace vcl::backend

namespace vcl::detail {

int qtKeyOf(int virtualKey)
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

QAction* actionOf(const backend::MenuItemPeer& item)
{
    return &const_cast<backend::QtMenuItemPeer&>(static_cast<const backend::QtMenuItemPeer&>(item)).action;
}

QAction* actionOf(const TMenuItem& item)
{
    return actionOf(item.Peer());
}

} // namespace vcl::detail
