// The help viewer's window: a back button over a text browser that shows
// the page's document. The page never reaches beyond the help file: links
// are handed to the platform layer, which follows only those to its topics,
// and no image or other resource is loaded from disk or network.
#include "QtBridge.h"

#include "vcl/backend/Backend.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextLayout>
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

QAccessibleInterface* helpTextAccessible(const QString& key, QObject* object);

class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent)
    {
        static const bool factoryInstalled = (QAccessible::installFactory(helpTextAccessible), true);
        (void)factoryInstalled;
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

/// The page as assistive technology reads it: a read-only text whose lines
/// are the lines on the screen, each table cell a paragraph of its own.
/// Qt's own gives the document's characters as they are stored, a table's
/// cells run together by the marks between them (U+FDD0, U+FDD1), which a
/// reader reads as one line or passes on to speech; and it calls the page a
/// label, whose whole text a reader says at once when it gets the focus.
class HelpTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HelpTextAccessible(QTextBrowser* browser) : QAccessibleWidget(browser, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.selectableText = true;
        state.multiLine = true;
        return state;
    }

    QString text(QAccessible::Text which) const override
    {
        if (which == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(which);
    }
    using QAccessibleWidget::text;

    QString text(int start, int end) const override
    {
        QTextCursor cursor(document());
        cursor.setPosition(qBound(0, start, characterCount()));
        cursor.setPosition(qBound(0, end, characterCount()), QTextCursor::KeepAnchor);
        // One character for one, so that offsets stay the document's.
        QString text = cursor.selectedText();
        for (QChar& c : text)
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xfdd0) ||
                c == QChar(0xfdd1))
                c = QLatin1Char('\n');
        return text;
    }

    int characterCount() const override
    {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        return cursor.position();
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
    {
        const auto [from, to] = Bounds(offset, boundary);
        *start = from;
        *end = to;
        return text(from, to);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
    {
        const int from = Bounds(offset, boundary).first;
        if (from <= 0) {
            *start = *end = 0;
            return QString();
        }
        return textAtOffset(from - 1, boundary, start, end);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override
    {
        const int to = Bounds(offset, boundary).second;
        if (to >= characterCount()) {
            *start = *end = characterCount();
            return QString();
        }
        return textAtOffset(to, boundary, start, end);
    }

    int cursorPosition() const override { return browser()->textCursor().position(); }

    void setCursorPosition(int position) override
    {
        QTextCursor cursor = browser()->textCursor();
        cursor.setPosition(qBound(0, position, characterCount()));
        browser()->setTextCursor(cursor);
    }

    int selectionCount() const override { return browser()->textCursor().hasSelection() ? 1 : 0; }

    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor cursor = browser()->textCursor();
        *start = *end = 0;
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }

    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = browser()->textCursor();
        cursor.setPosition(qBound(0, start, characterCount()));
        cursor.setPosition(qBound(0, end, characterCount()), QTextCursor::KeepAnchor);
        browser()->setTextCursor(cursor);
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }

    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = browser()->textCursor();
        cursor.clearSelection();
        browser()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(document());
        cursor.setPosition(qBound(0, offset, characterCount()));
        QRect rect = browser()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        rect.setWidth(character.isEmpty() ? 1 : QFontMetrics(cursor.charFormat().font()).horizontalAdvance(character));
        return QRect(browser()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        return browser()->cursorForPosition(browser()->viewport()->mapFromGlobal(point)).position();
    }

    void scrollToSubstring(int start, int) override
    {
        QTextCursor cursor(document());
        cursor.setPosition(qBound(0, start, characterCount()));
        const QRect rect = browser()->cursorRect(cursor);
        if (!browser()->viewport()->rect().contains(rect))
            browser()->verticalScrollBar()->setValue(browser()->verticalScrollBar()->value() + rect.top());
    }

    /// No attributes, the whole text one run of them: a reader that splits
    /// what it says by the runs gets every character.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

private:
    QTextBrowser* browser() const { return static_cast<QTextBrowser*>(widget()); }
    QTextDocument* document() const { return browser()->document(); }

    /// A line is a line as laid out on the screen, within its paragraph (or
    /// cell): never the mark that ends it, so never two cells at once.
    /// Words and sentences are Qt's, within the same paragraph.
    std::pair<int, int> Bounds(int offset, QAccessible::TextBoundaryType boundary) const
    {
        const int count = characterCount();
        offset = qBound(0, offset, count);
        if (boundary == QAccessible::NoBoundary)
            return {0, count};
        const QTextBlock block = document()->findBlock(offset);
        if (!block.isValid())
            return {offset, offset};
        const int blockStart = block.position();
        const int blockEnd = blockStart + block.length() - 1; // before the mark that ends it
        if (boundary == QAccessible::ParagraphBoundary)
            return {blockStart, blockEnd};
        if (boundary == QAccessible::LineBoundary) {
            const QTextLayout* layout = block.layout();
            const QTextLine line = layout ? layout->lineForTextPosition(qMin(offset, blockEnd) - blockStart) : QTextLine();
            if (!line.isValid())
                return {blockStart, blockEnd};
            return {blockStart + line.textStart(), qMin(blockStart + line.textStart() + line.textLength(), blockEnd)};
        }
        QTextCursor cursor(document());
        cursor.setPosition(offset);
        const auto [from, to] = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
        return {qBound(blockStart, from, blockEnd), qBound(blockStart, to, blockEnd)};
    }
};

QAccessibleInterface* helpTextAccessible(const QString& key, QObject* object)
{
    if (key != QLatin1String("QTextBrowser"))
        return nullptr;
    auto* browser = dynamic_cast<HelpBrowser*>(object);
    return browser ? new HelpTextAccessible(browser) : nullptr;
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
