// The help viewer's window: a back button over a text browser that renders
// the page's Markdown. The page never reaches beyond the help file: links
// are handed to the platform layer, which follows only those to its topics,
// and no image or other resource is loaded from disk or network.
#include "QtBridge.h"

#include "vcl/backend/Backend.h"

#include <QImage>
#include <QKeyEvent>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace vcl::backend {

namespace {

// What a document gets for every resource it asks for. An image must not be
// null: Qt's image handler then tries to load the image's name as a file
// path by itself.
QVariant BlockedResource(int type)
{
    if (type == QTextDocument::ImageResource) {
        QImage placeholder(1, 1, QImage::Format_ARGB32);
        placeholder.fill(Qt::transparent);
        return placeholder;
    }
    return QByteArray();
}

class SealedDocument : public QTextDocument {
public:
    explicit SealedDocument(QObject* parent) : QTextDocument(parent)
    {
        // Consulted before loadResource, so a program-wide default provider
        // cannot open anything either.
        setResourceProvider([](const QUrl&) { return BlockedResource(QTextDocument::ImageResource); });
    }

protected:
    QVariant loadResource(int type, const QUrl&) override { return BlockedResource(type); }
};

class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent)
    {
        setDocument(new SealedDocument(this));
        setOpenLinks(false);
        setOpenExternalLinks(false);
    }

    QVariant loadResource(int type, const QUrl&) override { return BlockedResource(type); }
};

HelpLink LinkOf(const QUrl& url)
{
    return {!url.scheme().isEmpty(), !url.host().isEmpty(), !url.path().isEmpty(), url.hasQuery(),
            url.hasFragment(), url.fragment(QUrl::FullyDecoded).toStdString()};
}

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(HelpWindowEvents events) : events_(std::move(events))
    {
        setObjectName("HelpWindow");
        resize(640, 560);
        back_ = new QToolButton(this);
        back_->setText("Назад");
        back_->setToolTip("Назад (Alt+Влево)");
        back_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        back_->setShortcut(QKeySequence::Back);
        back_->setEnabled(false);
        browser_ = new HelpBrowser(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(back_, 0, Qt::AlignLeft);
        layout->addWidget(browser_);
        connect(back_, &QToolButton::clicked, this, [this] { events_.backChosen(); });
        connect(browser_, &QTextBrowser::anchorClicked, this,
                [this](const QUrl& url) { events_.linkChosen(LinkOf(url)); });
    }

    void ShowPage(const std::string& title, const std::string& markdown, bool canGoBack)
    {
        setWindowTitle(QString::fromStdString(title));
        // Built apart from the browser and handed over whole: a document
        // that is on show is laid out again after every piece the Markdown
        // reader adds, so a long topic would take many times as long.
        auto* page = new SealedDocument(browser_);
        // And read in one edit block: outside one, the Markdown reader's
        // cursor lays its paragraph out again after every piece it adds, to
        // know where it stands, so that a paragraph of 4 000 emphases took
        // seconds. Nobody undoes a help page.
        page->setUndoRedoEnabled(false);
        QTextCursor batch(page);
        batch.beginEditBlock();
        page->setMarkdown(QString::fromStdString(markdown),
                          QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                          | QTextDocument::MarkdownNoHTML));
        batch.endEditBlock();
        QTextDocument* previous = browser_->document();
        browser_->setDocument(page);
        // A link click that led here is still being handled by the old one.
        previous->deleteLater();
        back_->setEnabled(canGoBack);
    }

    std::string PlainText() const { return browser_->toPlainText().toStdString(); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    HelpWindowEvents events_;
    QToolButton* back_ = nullptr;
    HelpBrowser* browser_ = nullptr;
};

class QtHelpWindowPeer : public HelpWindowPeer {
public:
    explicit QtHelpWindowPeer(HelpWindowEvents events) : window_(new HelpWindow(std::move(events))) {}
    ~QtHelpWindowPeer() override { delete window_.data(); }

    void ShowPage(const std::string& title, const std::string& markdown, bool canGoBack) override
    {
        window_->ShowPage(title, markdown, canGoBack);
    }

    void Present() override
    {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    bool Visible() const override { return window_ && window_->isVisible(); }
    std::string PlainText() const override { return window_ ? window_->PlainText() : std::string(); }

private:
    QPointer<HelpWindow> window_;
};

} // namespace

std::unique_ptr<HelpWindowPeer> CreateHelpWindowPeer(HelpWindowEvents events)
{
    return std::make_unique<QtHelpWindowPeer>(std::move(events));
}

} // namespace vcl::backend
