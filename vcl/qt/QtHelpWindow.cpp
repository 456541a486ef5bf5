// The help viewer's window: a back button over a text browser that shows
// the page's document. The page never reaches beyond the help file: links
// are handed to the platform layer, which follows only those to its topics,
// and no image or other resource is loaded from disk or network.
#include "QtBridge.h"

#include "vcl/backend/Backend.h"

#include <QImage>
#include <QKeyEvent>
#include <QStyle>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
        // A caret the arrows move, so that a screen reader reads the line,
        // word or paragraph it lands on; without one the arrows only scroll.
        setTextInteractionFlags(textInteractionFlags() | Qt::TextSelectableByKeyboard);
    }

    QVariant loadResource(int type, const QUrl&) override { return BlockedResource(type); }

protected:
    // Tab and Shift+Tab move between the links inside the page, which to
    // assistive technology is only a selection that moved: the link is said
    // by its text.
    bool focusNextPrevChild(bool next) override
    {
        const bool withinPage = QTextBrowser::focusNextPrevChild(next);
        if (withinPage && hasFocus() && textCursor().hasSelection())
            announcer_.Announce(window(), textCursor().selectedText() + QStringLiteral(", ссылка"));
        return withinPage;
    }

private:
    detail::Announcer announcer_;
};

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
        connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Chosen(url); });
    }

    void ShowPage(const HelpPage& shown)
    {
        setWindowTitle(QString::fromStdString(shown.title));
        links_.clear();
        for (const std::string& link : shown.links)
            links_.emplace(QUrl(QString::fromStdString(link)), link);
        // Built apart from the browser and handed over whole: a document
        // that is on show is laid out again as it is filled.
        auto* page = new SealedDocument(browser_);
        page->setUndoRedoEnabled(false); // nobody undoes a help page
        // A link that leads nowhere looks like one all the same.
        page->setDefaultStyleSheet(QStringLiteral("a.kv-help-deadlink { color: %1; text-decoration: underline; }")
                                       .arg(browser_->palette().link().color().name()));
        page->setHtml(QString::fromStdString(shown.html));
        KeepOnly(page, shown.links);
        QTextDocument* previous = browser_->document();
        browser_->setDocument(page);
        // A link click that led here is still being handled by the old one.
        previous->deleteLater();
        back_->setEnabled(shown.canGoBack);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            close();
        else
            QWidget::keyPressEvent(event);
    }

private:
    // The document has no destination but those of `links`; should another
    // come, it keeps its look and loses its destination: the browser follows
    // no link without one, and hands a chosen one over only as a URL, in
    // which "#%42" and "#B" are one.
    static void KeepOnly(QTextDocument* page, const std::vector<std::string>& links)
    {
        std::set<QString> live;
        for (const std::string& link : links)
            live.insert(QString::fromStdString(link));
        // Changing a fragment's format changes the fragments: noted first, changed after.
        struct Dead {
            int start, end;
            QTextCharFormat format;
        };
        std::vector<Dead> dead;
        for (QTextBlock block = page->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                // A link that leads nowhere is an anchor with no destination
                // already: changed anyway, a paragraph of hundreds of them
                // would be laid out again for each.
                if (const QTextCharFormat format = it.fragment().charFormat();
                    format.isAnchor() && !format.anchorHref().isEmpty() && !live.count(format.anchorHref()))
                    dead.push_back({it.fragment().position(), it.fragment().position() + it.fragment().length(), format});
        for (Dead& link : dead) {
            link.format.setAnchorHref(QString());
            QTextCursor cursor(page);
            cursor.setPosition(link.start);
            cursor.setPosition(link.end, QTextCursor::KeepAnchor);
            cursor.setCharFormat(link.format);
        }
    }

    // The page's links have no two alike as URLs: each is "#" and a topic's id.
    void Chosen(const QUrl& url)
    {
        if (const auto found = links_.find(url); found != links_.end())
            events_.linkChosen(found->second);
    }

    HelpWindowEvents events_;
    std::map<QUrl, std::string> links_;
    QToolButton* back_ = nullptr;
    HelpBrowser* browser_ = nullptr;
};

class QtHelpWindowPeer : public HelpWindowPeer {
public:
    explicit QtHelpWindowPeer(HelpWindowEvents events) : window_(new HelpWindow(std::move(events))) {}
    ~QtHelpWindowPeer() override { delete window_.data(); }

    void ShowPage(const HelpPage& page) override { window_->ShowPage(page); }

    void Present() override
    {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

    bool Visible() const override { return window_ && window_->isVisible(); }

private:
    QPointer<HelpWindow> window_;
};

} // namespace

std::unique_ptr<HelpWindowPeer> CreateHelpWindowPeer(HelpWindowEvents events)
{
    return std::make_unique<QtHelpWindowPeer>(std::move(events));
}

} // namespace vcl::backend
