// The application on Qt: starting it (or saying in one line why it cannot),
// the event loop, the program's icon and message boxes.
#include "QtBridge.h"
#include "ImageDisplay.h"
#include "StartFailure.h"

#include "vcl/backend/Backend.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vcl::backend {

namespace {

struct Platform {
    // Qt keeps references to these for the life of the application. The
    // program takes no command line, so Qt is given none either.
    int argc = 1;
    char name[sizeof PROGRAM_NAME] = PROGRAM_NAME;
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

// Standard error as it was before the platform started; while it starts,
// descriptor 2 goes into memory of its own (a memfd: no file anywhere),
// since the libraries under a platform (libwayland, for one) write their
// complaints there themselves.
int realStderr = STDERR_FILENO;
int capturedStderr = -1;

// What the libraries wrote meanwhile, from `from` on, onto the real
// standard error; async-signal-safe.
void passOnCaptured(off_t from = 0)
{
    if (capturedStderr < 0)
        return;
    char buffer[4096];
    ssize_t n = 0;
    for (off_t at = from; (n = pread(capturedStderr, buffer, sizeof buffer, at)) > 0; at += n)
        for (ssize_t written = 0; written < n;) {
            const ssize_t put = write(realStderr, buffer + written, static_cast<std::size_t>(n - written));
            if (put <= 0)
                return;
            written += put;
        }
}

// A library that gives up by aborting (or exiting) while the platform
// starts takes the process with it before the capture ends: what it said
// would die unseen in memory. It goes to the real standard error first.
struct sigaction previousAbortAction{};

extern "C" void passOnCapturedAndAbort(int signalNumber)
{
    passOnCaptured();
    capturedStderr = -1;
    sigaction(signalNumber, &previousAbortAction, nullptr);
    raise(signalNumber);
}

extern "C" void passOnCapturedAtExit()
{
    passOnCaptured();
    capturedStderr = -1;
}

// What the libraries wrote to the capture meanwhile, as one line.
QString capturedComplaints()
{
    if (capturedStderr < 0)
        return {};
    std::fflush(stderr);
    std::string text;
    char buffer[1024];
    ssize_t n = 0;
    for (off_t at = 0; text.size() < 400 && (n = pread(capturedStderr, buffer, sizeof buffer, at)) > 0; at += n)
        text.append(buffer, static_cast<std::size_t>(n));
    return QString::fromLocal8Bit(text).simplified().left(400);
}

[[noreturn]] void cannotOpenAWindow(const std::string& reason)
{
    const std::string line = PROGRAM_NAME ": cannot open a window: " + reason + "\n";
    std::fflush(stderr);
    for (std::size_t written = 0; written < line.size();) {
        const ssize_t n = write(realStderr, line.data() + written, line.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // _exit: nothing of the platform was started that needs taking down, and
    // the platform's own fatal path would abort and dump core.
    _exit(1);
}

// What the platform said while it started, in order.
std::vector<detail::StartupMessage> startupMessages;
QtMessageHandler previousHandler = nullptr;

// While the platform starts, its complaints would come as several lines and
// an abort; they are kept, and on failure said in one line.
void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        cannotOpenAWindow(detail::DescribeStartFailure(startupMessages, message,
                                                       QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")),
                                                       capturedComplaints()));
    startupMessages.push_back({type, QByteArray(context.category ? context.category : ""), message});
}

// Descriptor 2 goes into memory of its own while the platform starts, and
// back when it stands, with what was written there passed on.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        memory_ = memfd_create(PROGRAM_NAME "-stderr", MFD_CLOEXEC);
        saved_ = memory_ >= 0 ? fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
        if (saved_ < 0 || dup2(memory_, STDERR_FILENO) < 0) {
            Close();
            return;
        }
        realStderr = saved_;
        capturedStderr = memory_;
        static const bool atExit = std::atexit(passOnCapturedAtExit) == 0;
        (void)atExit;
        struct sigaction action{};
        action.sa_handler = passOnCapturedAndAbort;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGABRT, &action, &previousAbortAction);
    }

    ~StderrCapture()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        sigaction(SIGABRT, &previousAbortAction, nullptr);
        dup2(saved_, STDERR_FILENO);
        realStderr = STDERR_FILENO;
        passOnCaptured();
        capturedStderr = -1;
        Close();
    }

    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

private:
    void Close()
    {
        if (saved_ >= 0)
            close(saved_);
        saved_ = -1;
        if (memory_ >= 0)
            close(memory_);
        memory_ = -1;
    }

    int memory_ = -1;
    int saved_ = -1;
};

// Descriptors 0 to 2 closed when the program started (`2>&-` in the shell)
// are opened on /dev/null first, so that nothing the platform opens (the
// connection to the X server) lands on them and takes what is written to
// standard error.
void openClosedStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

// What was said while a platform that did start was being started, passed
// on as it would have been; the platforms' own start-up complaints (those
// that failed before one started) are noise then.
void passOnStartupMessages()
{
    for (const detail::StartupMessage& message : startupMessages) {
        if (message.category.startsWith("qt.qpa") || !previousHandler)
            continue;
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        previousHandler(message.type, context, message.text);
    }
    startupMessages.clear();
}

} // namespace

void StartPlatform()
{
    if (QCoreApplication::instance())
        return; // a host (a test program) started the platform already
    openClosedStandardDescriptors();
    if (!displayConfigured())
        cannotOpenAWindow("no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    Platform& platform = ThePlatform();
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    {
        StderrCapture capture;
        platform.ownApp = std::make_unique<QApplication>(platform.argc, platform.argv);
    }
    qInstallMessageHandler(previousHandler);
    passOnStartupMessages();
    QApplication::setApplicationName(PROGRAM_NAME);
    QGuiApplication::setDesktopFileName(PROGRAM_NAME);
    detail::ImageDisplayPath(); // chosen now, before any window exists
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

// The desktop's files are where they are, and all of them are there.
std::string DisplayName(const std::string& path)
{
    return path;
}

void WhenFilesArrive(std::function<void()> then)
{
    then();
}

FileDelivery DeliveryOf(const std::string&)
{
    return {};
}

} // namespace vcl::backend
