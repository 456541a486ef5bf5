// The controls' widgets: a label and a push button (the image is in QtImage.cpp).
#include "FontMapping.h"
#include "QtBridge.h"

#include <QFontMetrics>
#include <QLabel>
#include <QKeyEvent>
#include <QPushButton>

#include <utility>

namespace vcl::backend {

namespace {

using detail::QtPeer;
using detail::toQString;

class QtLabelPeer : public QtPeer<LabelPeer> {
public:
    QtLabelPeer()
    {
        auto* label = new QLabel;
        label->setTextFormat(Qt::PlainText); // a caption is text, never markup
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(0, 0, 0, 0);
        widget = label;
    }

    void SetCaption(const std::string& text) override { label()->setText(toQString(text)); }

    void SetFont(const TFont& font) override
    {
        label()->setFont(toQFont(font));
        QPalette palette = label()->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(ColorToRGB(font.Color)));
        label()->setPalette(palette);
    }

    TextExtent MeasureText(const std::string& text) const override
    {
        const QFontMetrics metrics(label()->font());
        return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget.data()); }
};

/// The classic platform's push button: the focused one is the one Enter
/// presses, as Space does. Qt's way to that, an auto-default button, would
/// also draw it as the default and widen its frame in some styles.
class ClassicButton : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

class QtButtonPeer : public QtPeer<ButtonPeer> {
public:
    explicit QtButtonPeer(std::function<void()> onClick)
    {
        auto* button = new ClassicButton;
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false); // Enter is ClassicButton's, without the default button's look
        QObject::connect(button, &QPushButton::clicked, std::move(onClick));
        widget = button;
    }

    void SetCaption(const std::string& text) override { button()->setText(toQString(text)); }
    void SetFont(const TFont& font) override { button()->setFont(toQFont(font)); }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget.data()); }
};

} // namespace

std::unique_ptr<LabelPeer> CreateLabelPeer()
{
    return std::make_unique<QtLabelPeer>();
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(std::function<void()> onClick)
{
    return std::make_unique<QtButtonPeer>(std::move(onClick));
}

} // namespace vcl::backend
