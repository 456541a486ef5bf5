// The application on Qt: starting it (or saying in one line why it cannot),
// the event loop, the program's icon and message boxes.
#include "QtBridge.h"
#include "Stats.h"

#include "vcl/backend/Backend.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace vcl::backend {

namespace {

struct Platform {
    // Qt keeps references to these for the life of the application. The
    // program takes no command line, so Qt is given none either.
    int argc = 1;
    char name[9] = "kestavin";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> ownApp;
};

// Never destroyed: Qt cannot be taken down from a static destructor, after
// its own globals are gone.
Platform& ThePlatform()
{
    static Platform* platform = new Platform;
    return *platform;
}

bool displayConfigured()
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

[[noreturn]] void noDisplay()
{
    std::fputs("kestavin: cannot open a window: no display is available (is DISPLAY set and the X server running?)\n",
               stderr);
    std::fflush(stderr);
    // _exit: nothing of the platform was started that needs taking down, and
    // the platform's own fatal path would abort and dump core.
    _exit(1);
}

QtMessageHandler previousHandler = nullptr;

// While the platform starts, its complaints about a missing display would
// come as several lines and an abort; we say it in one line instead.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        noDisplay();
    if (QByteArray(context.category ? context.category : "").startsWith("qt.qpa"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void StartPlatform()
{
    if (QCoreApplication::instance())
        return; // a host (a test program) started the platform already
    if (!displayConfigured())
        noDisplay();
    Platform& platform = ThePlatform();
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    platform.ownApp = std::make_unique<QApplication>(platform.argc, platform.argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName("kestavin");
    QGuiApplication::setDesktopFileName("kestavin");
    stats::Start();
}

bool CanShowWindows()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void RunEventLoop()
{
    QApplication::exec();
}

void QuitEventLoop()
{
    QCoreApplication::quit();
}

void StopPlatform()
{
    ThePlatform().ownApp.reset();
}

bool SetProgramIcon(const char* png, std::size_t size)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(png), static_cast<uint>(size), "PNG"))
        return false;
    // Windows without an icon of their own, the forms and the help window
    // among them, take the application's.
    QGuiApplication::setWindowIcon(QIcon(pixmap));
    return true;
}

void ShowMessageBox(MessageKind kind, const std::string& title, const std::string& text,
                    std::function<void()> onClosed)
{
    if (kind == MessageKind::Error)
        QMessageBox::critical(nullptr, detail::toQString(title), detail::toQString(text));
    else
        QMessageBox::warning(QApplication::activeWindow(), detail::toQString(title), detail::toQString(text));
    if (onClosed)
        onClosed();
}

std::optional<std::string> ProgramFolder()
{
    if (!QCoreApplication::instance())
        return std::nullopt;
    return detail::toStdString(QCoreApplication::applicationDirPath());
}

} // namespace vcl::backend
