// Menu items as actions: in the menu bar, or in the submenu of the item
// above them.
#include "QtBridge.h"

#include "vcl/Menus.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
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

/// An item that is one of a set of choices, as assistive technology reads
/// it: a radio button in its menu, checked or not. Qt gives a checkable
/// item the role of any menu item, and a reader says of that only that it
/// is checked, never that it is not.
class ChoiceMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChoiceMenuItem(QAction* action, QMenu* menu) : action_(action), menu_(menu) {}

    bool isValid() const override { return action_ && menu_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text which) const override
    {
        if (!action_)
            return {};
        if (which == QAccessible::Name)
            return QString(action_->text()).remove(QLatin1Char('&'));
        if (which == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        return menu_->actionGeometry(action_).translated(menu_->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = true;
        s.checkable = true;
        s.checked = action_->isChecked();
        s.disabled = !action_->isEnabled();
        s.invisible = !menu_->isVisible() || !action_->isVisible();
        if (menu_->activeAction() == action_.data())
            s.focused = s.hotTracked = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid() || !action_->isEnabled())
            return;
        // As choosing it with the keyboard: the menus close first.
        menu_->hide();
        action_->trigger();
    }

private:
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

constexpr const char* kChoiceProperty = "vclChoice";

bool isChoice(const QAction* action)
{
    return action->property(kChoiceProperty).toBool();
}

/// A menu of choices: Qt's own counts among its children only items of the
/// menu item role, and a reader takes an item it cannot find there for one
/// that is gone.
class ChoiceMenu : public QAccessibleWidget {
public:
    explicit ChoiceMenu(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return int(menu()->actions().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? QAccessible::queryAccessibleInterface(actions.at(index))
                                                    : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }

    QAccessibleInterface* parent() const override
    {
        // The item that opens it, once the menu bar has made it; else the window.
        if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu()->menuAction()))
            return item;
        return QAccessibleWidget::parent();
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Name)
            return QString(menu()->title()).remove(QLatin1Char('&'));
        return QAccessibleWidget::text(which);
    }

private:
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

/// Only a menu all of whose items are choices, and its items: Qt's own
/// serve every other menu.
QAccessibleInterface* choiceAccessible(const QString& key, QObject* object)
{
    if (key == QLatin1String("QMenu")) {
        auto* menu = static_cast<QMenu*>(object);
        const QList<QAction*> actions = menu->actions();
        const bool allChoices = !actions.isEmpty() && std::all_of(actions.begin(), actions.end(), isChoice);
        return allChoices ? new ChoiceMenu(menu) : nullptr;
    }
    if (key != QLatin1String("QAction") || !isChoice(static_cast<QAction*>(object)))
        return nullptr;
    auto* action = static_cast<QAction*>(object);
    for (QObject* associated : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(associated))
            return new ChoiceMenuItem(action, menu);
    return nullptr;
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
        static const bool factoryInstalled = (QAccessible::installFactory(choiceAccessible), true);
        (void)factoryInstalled;
        // Before assistive technology first asks for the item: the window
        // says which view is chosen as it is made.
        action.setProperty(kChoiceProperty, true);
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
