#include "StartFailure.h"

#include <QRegularExpression>
#include <QStringList>

namespace vcl::detail {

namespace {

// One platform Qt tried, and why it did not start.
struct PlatformAttempt {
    QString name;
    bool installed = false;
    std::vector<StartupMessage> complaints; // what was said before Qt gave up on it
};

// Qt names each platform it tries in a line of its own after the platform's
// own complaints: "Could not find the Qt platform plugin "x" in ..." when it
// is not installed, "Could not load ... "x" ... even though it was found."
// when it failed to start.
std::vector<PlatformAttempt> platformAttempts(const std::vector<StartupMessage>& messages)
{
    static const QRegularExpression notFound(QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression notLoaded(QStringLiteral("^Could not load the Qt platform plugin \"([^\"]*)\""));
    std::vector<PlatformAttempt> attempts;
    std::vector<StartupMessage> complaints;
    for (const StartupMessage& message : messages) {
        if (message.type == QtFatalMsg)
            continue;
        const QString text = message.text.simplified();
        const QRegularExpressionMatch missing = notFound.match(text);
        const QRegularExpressionMatch failed = notLoaded.match(text);
        if (missing.hasMatch() || failed.hasMatch()) {
            attempts.push_back({(missing.hasMatch() ? missing : failed).captured(1), failed.hasMatch(), complaints});
            complaints.clear();
        } else if (!text.isEmpty()) {
            complaints.push_back({message.type, message.category, text});
        }
    }
    return attempts;
}

// In a locale whose encoding is not UTF-8 (the C locale of a minimal
// system) Qt 6.8 says that it switched to a UTF-8 one, before it tries any
// platform and whether or not one starts: no reason for a failure.
bool isLocaleNotice(const StartupMessage& message)
{
    return message.text.startsWith(QStringLiteral("Detected locale \""));
}

// Since 6.5 Qt says after every failure of the xcb platform that it needs
// libxcb-cursor, whether that library is there or not. When the platform
// spoke for itself (qt.qpa.xcb: "could not connect to display"), its
// library was loaded, and libxcb-cursor with it; the hint is then wrong.
bool isWrongCursorHint(const StartupMessage& message, const std::vector<StartupMessage>& complaints)
{
    if (!message.text.contains(QStringLiteral("libxcb-cursor0 is needed")))
        return false;
    for (const StartupMessage& other : complaints)
        if (other.category.startsWith("qt.qpa.xcb"))
            return true;
    return false;
}

// What the platform said of its own failure, less Qt's remarks that name
// no cause of it.
QStringList causes(const PlatformAttempt& attempt)
{
    QStringList texts;
    for (const StartupMessage& complaint : attempt.complaints)
        if (!isLocaleNotice(complaint) && !isWrongCursorHint(complaint, attempt.complaints))
            texts << complaint.text;
    return texts;
}

// Qt's fatal message ends with "Available platform plugins are: a, b, c."
QStringList installedPlatforms(const QString& fatal)
{
    static const QRegularExpression available(QStringLiteral("Available platform plugins are: ([^\\n]*)\\."));
    const QRegularExpressionMatch match = available.match(fatal);
    if (!match.hasMatch())
        return {};
    QStringList names = match.captured(1).split(u',', Qt::SkipEmptyParts);
    for (QString& name : names)
        name = name.trimmed();
    names.sort();
    return names;
}

} // namespace

std::string DescribeStartFailure(const std::vector<StartupMessage>& messages, const QString& fatal,
                                 const QString& asked, const QString& written)
{
    QStringList parts;
    for (const PlatformAttempt& attempt : platformAttempts(messages)) {
        QString part = "the platform \"" + attempt.name + "\" "
            + (attempt.installed ? "did not start" : "is not installed");
        if (const QStringList said = causes(attempt); !said.isEmpty())
            part += " (" + said.join("; ") + ")";
        parts << part;
    }
    if (parts.isEmpty())
        parts << "the platform did not start (" + fatal.section(u'\n', 0, 0).simplified() + ")";
    QString reason = parts.join("; ");
    if (!asked.isEmpty())
        reason = "QT_QPA_PLATFORM=" + asked + ": " + reason;
    if (!written.isEmpty())
        reason += "; also written: \"" + written + "\"";
    if (const QStringList installed = installedPlatforms(fatal); !installed.isEmpty())
        reason += "; installed platforms: " + installed.join(", ");
    return reason.toStdString();
}

} // namespace vcl::detail
