#include "Forms.h"

#include "Buttons.h"
#include "FormLoader.h"
#include "Help.h"
#include "Menus.h"
#include "QtBridge.h"
#include "Stats.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <unistd.h>

namespace vcl {

namespace {

// The classic window's frame around the client area at 96 dots per inch:
// a sizeable border of 4 pixels on every side, a caption of 19 and a
// one-line menu bar of 19. The definition's Width and Height are the outer
// size, so the client area is what is left of them.
constexpr int kFrame = 4;
constexpr int kCaption = 19;
constexpr int kMenuBar = 19;

class FormWindow : public QMainWindow {
public:
    explicit FormWindow(TForm& form) : form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        // The main form's window ends the program even while a help window is open.
        if (Application->MainForm() == &form_)
            QCoreApplication::quit();
    }

private:
    TForm& form_;
};

} // namespace

struct TForm::Impl {
    FormWindow* window = nullptr; // owned through the control's handle
    QWidget* client = nullptr;    // a child of the window
    std::string caption;
    TColor color = static_cast<TColor>(0xC0C0C0); // clBtnFace of the classic palette
    TFont font;
    TMainMenu* menu = nullptr;
};

TForm::TForm(TComponent* AOwner)
    : TControl(AOwner),
      impl_(std::make_unique<Impl>()),
      Caption([this] { return impl_->caption; },
              [this](const std::string& v) {
                  impl_->caption = v;
                  impl_->window->setWindowTitle(detail::toQString(v));
              }),
      Color([this] { return impl_->color; },
            [this](const TColor& v) {
                impl_->color = v;
                QPalette palette = impl_->client->palette();
                const std::uint32_t rgb = ColorToRGB(v);
                palette.setColor(QPalette::Window, QColor::fromRgb(rgb));
                impl_->client->setPalette(palette);
            }),
      Font(&impl_->font),
      Menu([this] { return impl_->menu; },
           [this](TMainMenu* const& v) {
               impl_->menu = v;
               detail::attachMenu(v, *impl_->window);
               SetBounds(left_, top_, width_, height_);
           })
{
    impl_->window = new FormWindow(*this);
    impl_->client = new QWidget(impl_->window);
    impl_->client->setAutoFillBackground(true);
    impl_->window->setCentralWidget(impl_->client);
    detail::attachMenu(nullptr, *impl_->window);
    Handle().widget = impl_->window;
    Color = impl_->color;
}

TForm::~TForm()
{
    // The controls' widgets sit in the window: free them while it stands.
    DestroyComponents();
    Application->ForgetForm(this);
}

void TForm::LoadDefinition(std::string_view definition, const FormBindings& bindings)
{
    FormLoader::Load(*this, definition, bindings);
}

void TForm::InsertControl(TControl& control)
{
    if (QWidget* w = detail::widgetOf(control)) {
        w->setParent(impl_->client);
        w->setGeometry(control.Left, control.Top, control.Width, control.Height);
        w->show();
    }
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    const int clientWidth = std::max(0, width - 2 * kFrame);
    const int clientHeight = std::max(0, height - 2 * kFrame - kCaption - (impl_->menu ? kMenuBar : 0));
    impl_->client->setMinimumSize(clientWidth, clientHeight);
    impl_->window->move(left, top);
    impl_->window->resize(impl_->window->sizeHint().expandedTo(QSize(clientWidth, clientHeight)));
    impl_->window->adjustSize();
}

bool TForm::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    const std::string& name = property.name;
    if (name == "Caption")
        Caption = loader.String(property);
    else if (name == "Color")
        Color = loader.Color(property);
    else if (name == "Menu")
        loader.Reference(property, [this](TComponent* c) {
            auto* menu = dynamic_cast<TMainMenu*>(c);
            if (menu)
                Menu = menu;
            return menu != nullptr;
        });
    else if (name == "PixelsPerInch")
        PixelsPerInch = loader.Integer(property, 1, 10000);
    else if (name == "TextHeight")
        TextHeight = loader.Integer(property, 0, 10000);
    else if (loader.Font(property, impl_->font))
        return true;
    else
        return TControl::ReadProperty(property, loader);
    return true;
}

void TForm::Loaded()
{
    SetBounds(left_, top_, width_, height_);

    std::vector<TBitBtn*> tabStops;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TBitBtn*>(Components(i)); button && button->TabOrder >= 0)
            tabStops.push_back(button);
    std::stable_sort(tabStops.begin(), tabStops.end(),
                     [](const TBitBtn* a, const TBitBtn* b) { return a->TabOrder < b->TabOrder; });
    for (std::size_t i = 1; i < tabStops.size(); ++i)
        QWidget::setTabOrder(detail::widgetOf(*tabStops[i - 1]), detail::widgetOf(*tabStops[i]));
    if (!tabStops.empty())
        detail::widgetOf(*tabStops.front())->setFocus();
}

void TForm::Show()
{
    impl_->window->show();
    impl_->window->raise();
}

void TForm::Close()
{
    impl_->window->close();
}

bool TForm::Visible() const
{
    return impl_->window->isVisible();
}

// ---------------------------------------------------------------------------

struct TApplication::Platform {
    // Qt keeps references to these for the life of the application. The
    // program takes no command line, so Qt is given none either.
    int argc = 1;
    char name[9] = "kestavin";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> ownApp;
};

namespace {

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

// Never destroyed: Qt cannot be taken down from a static destructor, after
// its own globals are gone. Run takes the windows and the platform down
// while everything still stands; a program that never runs the loop leaves
// them to the end of the process.
TApplication* const Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr), platform_(std::make_unique<Platform>()) {}

TApplication::~TApplication()
{
    DestroyComponents();
}

void TApplication::Initialize()
{
    if (QCoreApplication::instance())
        return; // a host (a test program) started the platform already
    if (!displayConfigured())
        noDisplay();
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    platform_->ownApp = std::make_unique<QApplication>(platform_->argc, platform_->argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName("kestavin");
    QGuiApplication::setDesktopFileName("kestavin");
    stats::Start();
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    QApplication::exec();
    help::CloseViewer();
    // Take the windows down while the platform still stands.
    DestroyComponents();
    platform_->ownApp.reset();
}

bool TApplication::SetIconFromPng(const char* data, std::size_t size)
{
    QPixmap pixmap;
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(data), static_cast<uint>(size), "PNG"))
        return false;
    // Windows without an icon of their own, the forms and the help window
    // among them, take the application's.
    QGuiApplication::setWindowIcon(QIcon(pixmap));
    return true;
}

void TApplication::ForgetForm(TForm* form)
{
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::ShowException(const Exception* exception)
{
    const std::string message = exception ? exception->Message : std::string("unknown error");
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "kestavin: %s\n", message.c_str());
        return;
    }
    // A handler that keeps failing while the box is up (the timer's) would
    // stack up boxes without end; one at a time is enough to read.
    if (showingException_)
        return;
    showingException_ = true;
    QMessageBox::critical(nullptr, detail::toQString(Title), detail::toQString(message));
    showingException_ = false;
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender)
{
    try {
        handler(sender);
    } catch (const Exception& e) {
        ShowException(&e);
    } catch (const std::exception& e) {
        // Nothing may cross Qt's event loop; show it as the platform's own.
        const Exception wrapped(e.what());
        ShowException(&wrapped);
    }
}

bool TApplication::HelpJump(const std::string& topic)
{
    help::Jump(HelpFile, topic);
    return true;
}

} // namespace vcl
