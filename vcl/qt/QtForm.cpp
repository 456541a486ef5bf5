// A form's window: a QMainWindow with the menu bar on top and the client
// area, where the controls sit at their pixel positions, below it.
#include "QtBridge.h"

#include "vcl/ScreenPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include <utility>

namespace vcl::backend {

namespace {

class FormWindow : public QMainWindow {
public:
    explicit FormWindow(std::function<void()> onClosed) : onClosed_(std::move(onClosed)) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->accept();
        onClosed_();
    }

private:
    std::function<void()> onClosed_;
};

class QtFormPeer : public detail::QtPeer<FormPeer> {
public:
    explicit QtFormPeer(std::function<void()> onClosed)
    {
        window_ = new FormWindow(std::move(onClosed));
        client_ = new QWidget(window_);
        client_->setAutoFillBackground(true);
        window_->setCentralWidget(client_);
        widget = window_;
    }

    void SetBounds(int left, int top, int clientWidth, int clientHeight) override
    {
        client_->setMinimumSize(clientWidth, clientHeight);
        window_->move(left, top);
        window_->resize(window_->sizeHint().expandedTo(QSize(clientWidth, clientHeight)));
        window_->adjustSize();
    }

    void SetCaption(const std::string& text) override { window_->setWindowTitle(detail::toQString(text)); }

    void SetColor(std::uint32_t rgb) override
    {
        QPalette palette = client_->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(rgb));
        client_->setPalette(palette);
    }

    void ShowMenuBar(const std::vector<MenuItemPeer*>& items) override
    {
        QMenuBar* bar = window_->menuBar();
        bar->clear();
        for (MenuItemPeer* item : items)
            bar->addAction(detail::actionOf(*item));
        bar->show();
    }

    void HideMenuBar() override
    {
        QMenuBar* bar = window_->menuBar();
        bar->clear();
        bar->hide();
    }

    void AddControl(ControlPeer& control, int left, int top, int width, int height) override
    {
        if (QWidget* w = detail::widgetOf(control)) {
            w->setParent(client_);
            w->setGeometry(left, top, width, height);
            w->show();
        }
    }

    void SetTabOrder(const std::vector<ControlPeer*>& order) override
    {
        for (std::size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(detail::widgetOf(*order[i - 1]), detail::widgetOf(*order[i]));
    }

    void Show() override
    {
        if (!window_->isVisible())
            KeepOnItsScreen();
        window_->show();
        window_->raise();
    }

    void Close() override { window_->close(); }
    bool Visible() const override { return window_->isVisible(); }
    void Announce(const std::string& text) override { announcer_.Announce(window_, detail::toQString(text)); }

private:
    // The designed place may leave part of the window off a small screen or
    // one with a large scale factor; the screen is the one the designed top
    // left corner lies on, or where the window would open without it.
    void KeepOnItsScreen()
    {
        const QRect frame = window_->frameGeometry();
        QScreen* screen = QGuiApplication::screenAt(frame.topLeft());
        if (!screen)
            screen = window_->screen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        const ScreenRect placed = KeepOnScreen({frame.x(), frame.y(), frame.width(), frame.height()},
                                               {area.x(), area.y(), area.width(), area.height()});
        window_->move(placed.left, placed.top);
    }

    FormWindow* window_ = nullptr; // owned through the widget holder
    QWidget* client_ = nullptr;    // a child of the window
    detail::Announcer announcer_;
};

} // namespace

std::unique_ptr<FormPeer> CreateFormPeer(std::function<void()> onClosed)
{
    return std::make_unique<QtFormPeer>(std::move(onClosed));
}

} // namespace vcl::backend
