// Menu items as actions: in the menu bar, or in the submenu of the item
// above them.
#include "QtBridge.h"

#include "vcl/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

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

/// Draws and measures a menu's items as if none of them could be checked.
/// Qt tells assistive technology an item's checked state only for a
/// checkable action, and would mark that action and widen the whole menu by
/// a column for the mark, which the classic menu has not got.
class UncheckedMenuLook : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const QStyleOptionMenuItem plain = withoutCheck(*item);
                QProxyStyle::drawControl(element, &plain, painter, widget);
                return;
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override
    {
        if (type == CT_MenuItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const QStyleOptionMenuItem plain = withoutCheck(*item);
                return QProxyStyle::sizeFromContents(type, &plain, contentsSize, widget);
            }
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    }

private:
    static QStyleOptionMenuItem withoutCheck(const QStyleOptionMenuItem& item)
    {
        QStyleOptionMenuItem plain = item;
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        plain.checked = false;
        plain.menuHasCheckableItems = false;
        return plain;
    }
};

/// One look for every menu of the program, made on the first menu. It is
/// never deleted: a menu may outlive the application object, and a widget
/// must not be left with a style that is gone.
QStyle* uncheckedMenuLook()
{
    static QStyle* const look = new UncheckedMenuLook;
    return look;
}

class QtMenuItemPeer : public MenuItemPeer {
public:
    explicit QtMenuItemPeer(std::function<void()> onChosen)
    {
        // A checkable action turns its own state over when chosen; the state
        // is the body's, so it is put back to what the body says once the
        // command has run.
        QObject::connect(&action, &QAction::triggered, [this, onChosen = std::move(onChosen)] {
            onChosen();
            if (action.isCheckable())
                action.setChecked(checked);
        });
    }

    void SetCaption(const std::string& text) override
    {
        action.setText(detail::toQString(text));
        if (submenu)
            submenu->setTitle(detail::toQString(text));
    }

    void SetShortCut(const KeyStroke& key) override { action.setShortcut(keySequence(key)); }

    /// Said to assistive technology through a checkable action; the menus'
    /// look (UncheckedMenuLook) keeps the action's mark off the screen.
    void SetAccessibleChecked(bool value) override
    {
        checked = value;
        action.setCheckable(true);
        action.setChecked(value);
    }

    void Add(MenuItemPeer& child) override
    {
        if (!submenu) {
            submenu = std::make_unique<QMenu>(action.text());
            submenu->setStyle(uncheckedMenuLook());
            action.setMenu(submenu.get());
        }
        submenu->addAction(&static_cast<QtMenuItemPeer&>(child).action);
    }

    QAction action;
    std::unique_ptr<QMenu> submenu; // made when the first item is added
    bool checked = false;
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
