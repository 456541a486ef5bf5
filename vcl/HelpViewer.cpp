// The help window and the lookup of help files. The window shows topics of
// one help file and never reaches beyond it: links go only to its topics,
// and no image or other resource is loaded from disk or network.
#include "vcl/Help.h"
#include "vcl/HelpFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <iostream>
#include <utility>

namespace vcl::help {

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

// Markdown would read '*', '_', '#' and the like in a title as markup.
QString EscapeMarkdown(const QString& text)
{
    QString escaped;
    for (QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint() && !c.isLetterOrNumber() && !c.isSpace())
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

class HelpWindow : public QWidget {
public:
    HelpWindow()
    {
        setObjectName("KestavinHelp");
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
        connect(back_, &QToolButton::clicked, this, [this] { GoBack(); });
        connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { Follow(url); });
    }

    void Open(const std::string& fileName, HelpParseResult file, const std::string& topic)
    {
        // Back leads through what the reader saw in this window since it was
        // opened, not into another file or an earlier visit.
        if (!isVisible() || fileName != fileName_)
            history_.clear();
        else if (topic != topic_)
            history_.push_back(topic_);
        fileName_ = fileName;
        file_ = std::move(file);
        ShowTopic(*file_.Find(topic));
        show();
        raise();
        activateWindow();
    }

    ViewerState State() const
    {
        return {isVisible(), fileName_, topic_, title_, browser_->toPlainText().toStdString()};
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
    // Only "#id" of a topic of this file is a link; anything with a scheme,
    // host, path or query (web pages, local files, other help files) is not
    // followed, however the author wrote it.
    void Follow(const QUrl& url)
    {
        if (!url.scheme().isEmpty() || !url.host().isEmpty() || !url.path().isEmpty()
            || url.hasQuery() || !url.hasFragment())
            return;
        const HelpTopic* target = file_.Find(url.fragment(QUrl::FullyDecoded).toStdString());
        if (!target || target->id == topic_)
            return;
        history_.push_back(topic_);
        ShowTopic(*target);
    }

    void GoBack()
    {
        if (history_.empty())
            return;
        const HelpTopic* previous = file_.Find(history_.back());
        history_.pop_back();
        if (previous)
            ShowTopic(*previous);
    }

    void ShowTopic(const HelpTopic& topic)
    {
        topic_ = topic.id;
        title_ = topic.title;
        const QString title = QString::fromStdString(topic.title);
        setWindowTitle(title);
        // Built apart from the browser and handed over whole: a document
        // that is on show is laid out again after every piece the Markdown
        // reader adds, so a long topic would take many times as long.
        auto* page = new SealedDocument(browser_);
        page->setMarkdown("# " + EscapeMarkdown(title) + "\n\n" + QString::fromStdString(topic.markdown),
                          QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                          | QTextDocument::MarkdownNoHTML));
        QTextDocument* previous = browser_->document();
        browser_->setDocument(page);
        // A link click that led here is still being handled by the old one.
        previous->deleteLater();
        back_->setEnabled(!history_.empty());
    }

    QToolButton* back_ = nullptr;
    HelpBrowser* browser_ = nullptr;
    std::string fileName_;
    std::string topic_;
    std::string title_;
    HelpParseResult file_;
    std::vector<std::string> history_;
};

QPointer<HelpWindow>& Window()
{
    static QPointer<HelpWindow> window;
    return window;
}

std::function<void(const std::string&)>& Reporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

std::vector<std::string>& TestFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

// A failure to open a topic, with the reason as the user reads it.
struct HelpFailure {
    std::string reason;
};

std::string Quoted(const QString& path) { return "«" + QDir::toNativeSeparators(path).toStdString() + "»"; }

bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos
        && name.find('\0') == std::string::npos;
}

// The program's own folder, then its data folder relative to it (an install
// unpacked anywhere), then the data folder it was built for. Relative
// folders are dropped: they would name the current folder.
QStringList Folders()
{
    QStringList folders;
    if (!TestFolders().empty()) {
        for (const std::string& folder : TestFolders())
            folders << QString::fromStdString(folder);
    } else {
        if (!QCoreApplication::instance())
            throw HelpFailure{"программа ещё не запущена"};
        const QString programFolder = QCoreApplication::applicationDirPath();
        folders << programFolder << QDir::cleanPath(programFolder + "/../" KESTAVIN_RELATIVE_DATADIR)
                << QStringLiteral(KESTAVIN_DATADIR);
    }
    QStringList usable;
    for (const QString& folder : folders)
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && !usable.contains(QDir::cleanPath(folder)))
            usable << QDir::cleanPath(folder);
    return usable;
}

QByteArray ReadHelpFile(const std::string& fileName)
{
    const QStringList folders = Folders();
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromStdString(fileName));
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (info.isDir())
            throw HelpFailure{"на месте файла находится папка " + Quoted(path)};
        if (!info.isFile())
            throw HelpFailure{Quoted(path) + " не обычный файл"};
        if (info.size() > static_cast<qint64>(kMaxHelpFileSize))
            throw HelpFailure{"файл " + Quoted(path) + " больше 1 МиБ"};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw HelpFailure{"файл " + Quoted(path) + " не читается"};
        // One byte more than allowed, in case the file grew since its size was taken.
        QByteArray bytes = file.read(static_cast<qint64>(kMaxHelpFileSize) + 1);
        if (file.error() != QFileDevice::NoError)
            throw HelpFailure{"файл " + Quoted(path) + " не читается"};
        return bytes;
    }
    std::string searched;
    for (const QString& folder : folders)
        searched += (searched.empty() ? "" : ", ") + Quoted(folder);
    throw HelpFailure{"файл не найден (искали в папках: " + searched + ")"};
}

void OpenTopic(const std::string& fileName, const std::string& topic)
{
    if (!IsBareFileName(fileName))
        throw HelpFailure{"имя файла справки должно быть простым, без папки"};
    const QByteArray bytes = ReadHelpFile(fileName);
    HelpParseResult file = ParseHelpFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!file.ok())
        throw HelpFailure{DescribeError(file)};
    if (!file.Find(topic))
        throw HelpFailure{"в файле нет такого раздела"};
    if (!Window())
        Window() = new HelpWindow;
    Window()->Open(fileName, std::move(file), topic);
}

void Report(const std::string& message) noexcept
{
    try {
        if (Reporter()) {
            Reporter()(message);
        } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QMessageBox::warning(QApplication::activeWindow(), "Справка", QString::fromStdString(message));
        } else {
            std::cerr << message << '\n';
        }
    } catch (...) {
        // Nothing is left to tell the user through; the program goes on.
    }
}

} // namespace

void Jump(const std::string& fileName, const std::string& topic)
{
    std::string reason;
    try {
        OpenTopic(fileName, topic);
        return;
    } catch (const HelpFailure& failure) {
        reason = failure.reason;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "внутренняя ошибка";
    }
    Report("Не удаётся открыть раздел «" + topic + "» справки «" + fileName + "»: " + reason + ".");
}

std::function<void(const std::string&)> SetErrorReporter(std::function<void(const std::string&)> reporter)
{
    return std::exchange(Reporter(), std::move(reporter));
}

std::vector<std::string> SetSearchFolders(std::vector<std::string> folders)
{
    return std::exchange(TestFolders(), std::move(folders));
}

ViewerState CurrentViewer()
{
    if (!Window() || !Window()->isVisible())
        return {};
    return Window()->State();
}

void CloseViewer()
{
    delete Window().data();
    Window() = nullptr;
}

} // namespace vcl::help
