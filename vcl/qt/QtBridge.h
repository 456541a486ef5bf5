#pragma once
// Inside the Qt backend only (and the tests of it): the Qt objects behind
// the platform layer's peers.

#include "vcl/Controls.h"
#include "vcl/backend/Backend.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>

class QAction;

namespace vcl {
class TMenuItem;
}

namespace vcl::detail {

/// What every Qt control peer holds: its widget, which it deletes with it
/// unless Qt has already.
class WidgetHolder {
public:
    virtual ~WidgetHolder() { delete widget.data(); }
    QPointer<QWidget> widget;
};

/// A control peer of the given kind on a widget: moving, sizing and focus are
/// the same for every widget.
template <class Peer>
class QtPeer : public Peer, public WidgetHolder {
public:
    void SetBounds(int left, int top, int width, int height) override
    {
        if (widget)
            widget->setGeometry(left, top, width, height);
    }
    void SetFocus() override
    {
        if (widget)
            widget->setFocus();
    }
    /// Qt sends the NameChanged and DescriptionChanged events itself, on
    /// every call, new text or not: only what changed is set.
    void SetAccessibleText(const std::string& name, const std::string& description) override
    {
        if (!widget)
            return;
        const QString newName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        const QString newDescription =
            QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()));
        if (widget->accessibleName() != newName)
            widget->setAccessibleName(newName);
        if (widget->accessibleDescription() != newDescription)
            widget->setAccessibleDescription(newDescription);
    }
};

inline QWidget* widgetOf(const backend::ControlPeer& peer)
{
    const auto* holder = dynamic_cast<const WidgetHolder*>(&peer);
    return holder ? holder->widget.data() : nullptr;
}

inline QWidget* widgetOf(const TControl& control)
{
    return widgetOf(control.Peer());
}

inline QString toQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text)
{
    return text.toUtf8().toStdString();
}

/// The Qt key for a classic virtual key code (112 is F1), or 0 when there is none.
int qtKeyOf(int virtualKey);

/// Has the screen reader say a sentence once, politely, from the control that
/// has the focus in the window (QtAnnouncement.cpp), a moment after the command.
class Announcer {
public:
    Announcer();
    void Announce(QWidget* window, const QString& text);

private:
    QPointer<QWidget> window_;
    QTimer timer_;
    QString text_;
};
inline constexpr int kAnnouncementDelayMs = 100;

/// The action that stands for the item in the window's menu bar.
QAction* actionOf(const backend::MenuItemPeer& item);
QAction* actionOf(const TMenuItem& item);

} // namespace vcl::detail
