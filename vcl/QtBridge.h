#pragma once
// Inside the platform layer only: the Qt objects behind its classes.

#include "Controls.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

class QAction;
class QMainWindow;

namespace vcl {
class TMainMenu;
class TMenuItem;
}

namespace vcl::detail {

struct WidgetHandle {
    QPointer<QWidget> widget;
};

inline QWidget* widgetOf(const TControl& control)
{
    return control.Handle().widget.data();
}

inline QString toQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text)
{
    return text.toUtf8().toStdString();
}

/// Shows the menu's items in the window's menu bar (no menu: an empty bar).
void attachMenu(TMainMenu* menu, QMainWindow& window);

/// The Qt key for a classic virtual key code (112 is F1), or 0 when there is none.
int qtKeyOf(int virtualKey);

/// The action that stands for the item in the window's menu bar.
QAction* actionOf(const TMenuItem& item);

} // namespace vcl::detail
