// A sentence for the screen reader to say once, without moving the focus.
//
// Qt 6.8 has an event for it. Older Qt has none, and what a reader could be
// made to say instead does not reach it either: Qt 6.4 sends a name or
// description change over AT-SPI with a reference to the object where the
// new text belongs, and Orca, which reads the text from there, says nothing.
// Orca does say the new description of the object that has the focus when
// the event carries the text, so on such Qt that event is sent as AT-SPI
// means it, on the connection Qt keeps to the accessibility bus, from the
// focused object: spoken after what the reader is saying, the focus left
// where it is. The object's own description is not touched.
#include "QtBridge.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && defined(VCL_QT_DBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#endif

namespace vcl::detail {

namespace {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && defined(VCL_QT_DBUS)
void sendAsDescriptionChange(QAccessibleInterface* focused, const QString& text)
{
    // Qt's own names: the connection its AT-SPI bridge opened, and the path
    // it gives each accessible object.
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected())
        return;
    const QString path =
        QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(focused));
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << QStringLiteral("accessible-description") << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariantMap();
    bus.send(signal);
}
#endif

void announceNow(QWidget* window, const QString& text)
{
    if (!QAccessible::isActive())
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != window->window())
        focused = window;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(focused, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#elif defined(VCL_QT_DBUS)
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focused))
        sendAsDescriptionChange(accessible, text);
#else
    (void)text;
#endif
}

} // namespace

Announcer::Announcer()
{
    timer_.setSingleShot(true);
    timer_.setInterval(kAnnouncementDelayMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (window_)
            announceNow(window_, text_);
    });
}

// After the events the command has caused: a menu that closed gives the
// focus back, and the reader says the control it lands on first. Of
// commands that come faster than that, the last one's sentence is said: it
// is what stands, and a reader would cut the others off.
void Announcer::Announce(QWidget* window, const QString& text)
{
    window_ = window;
    text_ = text;
    timer_.start();
}

} // namespace vcl::detail
