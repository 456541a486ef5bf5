#pragma once
// Why no Qt platform started, said in one line from what Qt said while it
// tried them; internal to the Qt backend (QtApplication.cpp) and its tests.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace vcl::detail {

/// One message Qt gave while the platform started, in the order given.
struct StartupMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

/// "the platform "xcb" did not start (could not connect to display :9);
/// installed platforms: offscreen, xcb": each platform Qt tried, with what
/// it said of its own failure, then `written` (what the libraries under it
/// wrote to standard error themselves) and the platforms Qt's `fatal`
/// message lists. `asked` is QT_QPA_PLATFORM, empty when unset.
std::string DescribeStartFailure(const std::vector<StartupMessage>& messages, const QString& fatal,
                                 const QString& asked, const QString& written);

} // namespace vcl::detail
