/*
 * Sends input to a form's controls and menus and reads back what Qt shows for them. The functions
 * go through the bridge from a VCL object to its Qt widget or action, then act on it or read a
 * property of it. QTest's clicks and keys are handled before the call returns, while posted clicks
 * wait until events are processed, so a caller must run the event loop before looking at their
 * effect. No state is kept here between calls.
 */
#include "vcl/testing/Testing.h"

#include "ImageDisplay.h"
#include "QtBridge.h"
#include "testing/X11Read.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace vcl::drive {

namespace {

// The cast is unchecked: it relies on a form's widget being a QMainWindow.
QMainWindow* windowOf(TForm& form)
{
    return static_cast<QMainWindow*>(detail::widgetOf(form));
}

} // namespace

void Click(TControl& control)
{
    QWidget* widget = detail::widgetOf(control);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Queues the clicks without handling any of them, so that they are all pending when the event loop
// next runs: a count of 3 leaves six events. Qt owns a posted event and deletes it after delivery.
void PostClicks(TControl& control, int count)
{
    QWidget* widget = detail::widgetOf(control);
    const QPointF local = QPointF(widget->rect().center());
    const QPointF global = QPointF(widget->mapToGlobal(widget->rect().center()));
    for (int i = 0; i < count; ++i) {
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        // The last button argument is the state after the event: left is held after a press,
        // nothing after a release.
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
    }
}

void PressKey(TForm& form, int virtualKey)
{
    // The focus is the application's, so it may lie in another window; the key then goes to this
    // form's window itself.
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != windowOf(form))
        target = windowOf(form);
    QTest::keyClick(target, static_cast<Qt::Key>(detail::qtKeyOf(virtualKey)));
}

// Matches the exact focus widget against the widgets of the form's own components, and gives an
// empty string when none of them has it.
std::string FocusedControl(TForm& form)
{
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(form.Components(i)); control && detail::widgetOf(*control) == focus)
            return control->Name;
    return {};
}

void ChooseMenuItem(TMenuItem& item)
{
    // Runs the item's command before returning, without opening a menu.
    detail::actionOf(item)->trigger();
}

std::vector<std::string> MenuBarCaptions(TForm& form)
{
    std::vector<std::string> captions;
    // QMainWindow makes an empty menu bar when it has none, so such a form gives an empty list.
    for (QAction* action : windowOf(form)->menuBar()->actions())
        captions.push_back(detail::toStdString(action->text()));
    return captions;
}

// Reads the captions from the VCL items, not from Qt's actions as MenuBarCaptions does.
std::vector<std::string> SubmenuCaptions(TMenuItem& item)
{
    std::vector<std::string> captions;
    for (int i = 0; i < item.Count(); ++i)
        captions.push_back(item.Items(i)->Caption);
    return captions;
}

std::string ShortcutText(TMenuItem& item)
{
    // The default format of toString is the portable one, such as "Ctrl+S", whatever the locale.
    return detail::toStdString(detail::actionOf(item)->shortcut().toString());
}

// Gives false when the window has not become active within 2000 ms.
bool ShowAndActivate(TForm& form)
{
    QMainWindow* window = windowOf(form);
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 2000);
}

void ProcessEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The clock is read between slices of up to 5 ms, so a slow handler can overrun the time asked
    // for; with 0 no event is processed.
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::string WindowTitle(TForm& form)
{
    return detail::toStdString(windowOf(form)->windowTitle());
}

// The position is relative to the main window, so a menu bar above the client area shows in y.
Rect ClientArea(TForm& form)
{
    QWidget* client = windowOf(form)->centralWidget();
    return {client->x(), client->y(), client->width(), client->height()};
}

// The position is relative to the parent widget, not to the screen.
Rect ControlArea(TControl& control)
{
    const QWidget* widget = detail::widgetOf(control);
    return {widget->x(), widget->y(), widget->width(), widget->height()};
}

bool ControlVisible(TControl& control)
{
    // False also when the control itself is shown but a parent is hidden.
    return detail::widgetOf(control)->isVisible();
}

std::string FontFamily(TControl& control)
{
    // QFontInfo tells the font Qt really found, which may differ from the one asked for.
    return detail::toStdString(QFontInfo(detail::widgetOf(control)->font()).family());
}

int FontPixelSize(TControl& control)
{
    return QFontInfo(detail::widgetOf(control)->font()).pixelSize();
}

// A modal box holds up the action in an event loop of its own; the timer fires inside that loop,
// notes the text and closes the box, and the action goes on. A box that first appears after the
// action has returned is not caught, because the timer ends with this function.
std::vector<std::string> CaptureMessageBoxes(const std::function<void()>& action)
{
    std::vector<std::string> texts;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&texts] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                texts.push_back(detail::toStdString(box->text()));
                // Closing hides the box, so the next tick does not note it again.
                box->done(QMessageBox::Ok);
            }
    });
    closer.start(10);
    action();
    return texts;
}

std::vector<std::uint32_t> GrabControl(TControl& control, int& width, int& height)
{
    QWidget* widget = detail::widgetOf(control);
    // An image in a native window of its own: what the X server shows there.
    if (widget->testAttribute(Qt::WA_PaintOnScreen) && widget->internalWinId() && widget->isVisible()) {
        detail::ShowChangedImages();
        std::vector<std::uint32_t> pixels = detail::x11::Read(widget->internalWinId(), widget->width(), widget->height());
        // An empty read falls through to Qt's own rendering of the widget.
        if (!pixels.empty()) {
            width = widget->width();
            height = widget->height();
            return pixels;
        }
    }
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The size comes from the image, not the widget: at a device pixel ratio of 2, a widget 100
    // wide gives 200 columns.
    width = image.width();
    height = image.height();
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            pixels.push_back(row[x] & 0xFFFFFFu);
    }
    return pixels;
}

// No value means no visible help window with a text browser; an empty string means one without
// text.
std::optional<std::string> HelpWindowText()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "HelpWindow" && top->isVisible())
            if (const auto* browser = top->findChild<QTextBrowser*>())
                return detail::toStdString(browser->toPlainText());
    return std::nullopt;
}

} // namespace vcl::drive
