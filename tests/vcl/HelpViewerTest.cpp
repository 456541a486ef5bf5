/*
 * Drives the help viewer from outside, as a program and its reader would, and checks what comes
 * out. Help files go into a temporary folder set as the search folder, a jump opens a topic, and
 * the message boxes shown on the way are collected as text. The outcome is then read twice: from
 * CurrentViewer(), which tells the viewer's own state, and from the Qt widgets and text document
 * behind it, which tell what a reader sees and can click. The search folders and the help window
 * outlive a single test, so the fixture saves the folder list before a test, and afterwards closes
 * the window and puts the list back. A help file has to be written before the jump that reads it.
 */
#include "vcl/Help.h"
#include "vcl/testing/Help.h"
#include "vcl/testing/Testing.h"
#include "vcl/HelpFile.h"

#include "support/HelpLimitCases.h"
#include "support/HelpSamples.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using testing::HasSubstr;
using vcl::help::CurrentViewer;

const std::string kProgramHelpFolder = KESTAVIN_SOURCE_DIR "/help";

// The platform layer gets the install's data folder from the build; the
// tests only when the build passes it on.
#ifndef KESTAVIN_RELATIVE_DATADIR
#define KESTAVIN_RELATIVE_DATADIR "share/kestavin"
#endif

// Writes `bytes` to `path`, creating its folder.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    // A failure here is not checked by itself; it shows up as the failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A fatal assertion in a helper ends the helper alone: the test is marked failed, yet its body
    // goes on after the call.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Goes through all top-level widgets, hidden ones too, so a window that was merely hidden is still
// found. Gives null when there is none.
QWidget* HelpWindow()
{
    QWidget* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "HelpWindow") {
            EXPECT_EQ(found, nullptr) << "more than one help window";
            found = widget;
        }
    return found;
}

// The first text browser anywhere below the help window, or null when there is no window; callers
// check for null before using it.
QTextBrowser* HelpBrowser()
{
    QWidget* window = HelpWindow();
    return window ? window->findChild<QTextBrowser*>() : nullptr;
}

// The href of every link the shown topic really contains, so that a test
// only clicks links a reader can see.
QStringList LinksOnPage(const QTextBrowser* browser)
{
    // A fragment is a run of characters in one format, so a link with mixed formatting is listed
    // once for each run: "[а *б*](#B)" would give "#B" twice.
    QStringList links;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                links << href;
    return links;
}

// A real mouse click in the middle of the first piece of the page that `matches`.
bool ClickFragment(QTextBrowser* browser, const std::function<bool(const QTextFragment&)>& matches)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!matches(fragment))
                continue;
            QTextCursor cursor(browser->document());
            // The middle keeps the click off the borders with neighbouring text: a fragment at
            // position 10 with 6 characters puts the cursor at 13.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            browser->setTextCursor(cursor);
            // Scrolling comes before the rectangle is taken, because cursorRect() is in viewport
            // coordinates and would be out of date after a scroll.
            browser->ensureCursorVisible();
            const QPoint at = browser->cursorRect(cursor).center();
            // The browser follows a link on the release, and only after a press at the same place,
            // so both are sent. They go to the viewport, the child widget that takes a text
            // browser's mouse events.
            QMouseEvent press(QEvent::MouseButtonPress, at, browser->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, browser->viewport()->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(browser->viewport(), &press);
            QApplication::sendEvent(browser->viewport(), &release);
            // Leave at once: the click is handled inside sendEvent and may have replaced the page,
            // so the block and iterator of this loop must not be used again.
            return true;
        }
    return false;
}

// A click on the first link to `href` on the page.
bool ClickLink(QTextBrowser* browser, const QString& href)
{
    return ClickFragment(browser, [&](const QTextFragment& f) { return f.charFormat().anchorHref() == href; });
}

// A click on the first piece of the page that reads `text`.
bool ClickText(QTextBrowser* browser, const QString& text)
{
    // The whole fragment has to read `text`, not just contain it. This finds words whose format
    // differs from their neighbours', such as links, including those without an href that
    // ClickLink could look for.
    return ClickFragment(browser, [&](const QTextFragment& f) { return f.text() == text; });
}

// Every test gets its own help folder, reads and closes the message boxes
// its jumps show, and leaves no help window behind.
class HelpViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        // The setter hands back the list it replaces, which TearDown needs. The list is shared by
        // the whole process, so a test may replace it again without saving it.
        previousFolders_ = vcl::help::SetSearchFolders({folder_.path().toStdString()});
    }

    void TearDown() override
    {
        vcl::help::CloseViewer();
        vcl::help::SetSearchFolders(previousFolders_);
    }

    QString InFolder(const QString& name) const { return folder_.filePath(name); }

    // A jump whose message boxes land in messages_.
    void Jump(const std::string& fileName, const std::string& topic)
    {
        // The jump runs inside the capture, so its boxes are closed without anyone at the screen.
        // Messages are appended: a test with several jumps sees them all together unless it clears
        // messages_ in between.
        for (std::string& message :
             vcl::drive::CaptureMessageBoxes([&] { vcl::help::Jump(fileName, topic); }))
            messages_.push_back(std::move(message));
    }

    // Deleted with its content when the fixture is destroyed, which is after TearDown has closed
    // the viewer.
    QTemporaryDir folder_;
    std::vector<std::string> messages_;

private:
    std::vector<std::string> previousFolders_;
};

// A well-formed file with the topics A and B and no F1, so it serves both as a good file and, for
// a jump to F1, as one that lacks the topic.
const QByteArray kTwoTopics = "#topic A Первый\nТекст А. [Ко второму](#B)\n\n#topic B Второй\nТекст Б.\n";

// One row of the table of jumps that must fail. `reason` is a part of the expected message, not
// the whole of it.
struct BadHelp {
    const char* name;
    std::string fileName;
    std::string topic;
    std::function<void(const QString& folder)> prepare; // makes the folder's content
    const char* reason;
    // Whether a file of the name is in the folder: then the message names
    // the copy that was read, by its full path.
    bool found = false;
};

// Lets the test framework print a row by its name when a case fails.
std::ostream& operator<<(std::ostream& out, const BadHelp& bad) { return out << bad.name; }

// `name` may hold a subfolder, as in "sub/Kestavin.hlp", since WriteFile creates the folders on
// the way.
void Put(const QString& folder, const QString& name, const QByteArray& bytes) { WriteFile(folder + "/" + name, bytes); }

class HelpBadInputTest : public HelpViewerTest, public testing::WithParamInterface<BadHelp> {};

TEST_P(HelpBadInputTest, IsReportedByFileAndTopicAndOpensNoWindow)
{
    GetParam().prepare(folder_.path());
    Jump(GetParam().fileName, GetParam().topic);

    // Exactly one box: a problem must be neither passed over nor reported twice.
    ASSERT_EQ(messages_.size(), 1u);
    const std::string& message = messages_.front();
    const std::string file = GetParam().found ? InFolder(QString::fromStdString(GetParam().fileName)).toStdString()
                                              : GetParam().fileName;
    // The quotation marks are part of the match, so a longer or shorter name does not pass, and an
    // empty name still has to appear, as «».
    EXPECT_THAT(message, HasSubstr("справки «" + file + "»"));
    EXPECT_THAT(message, HasSubstr("«" + GetParam().topic + "»"));
    EXPECT_THAT(message, HasSubstr(GetParam().reason));
    EXPECT_FALSE(CurrentViewer().visible);
    // Checked beside the viewer's state, because a window that was created but never shown would
    // still be found here.
    EXPECT_EQ(HelpWindow(), nullptr);
}

QByteArray OverTheLimit()
{
    QByteArray bytes = "#topic F1 Справка\n";
    // One byte more than allowed. The first line takes 25 bytes in UTF-8 (10 for "#topic F1 ", 14
    // for the seven Cyrillic letters, 1 for the line end), so the limit less 24 letters follow and
    // the sum is the limit plus 1.
    bytes.append(QByteArray(static_cast<qsizetype>(vcl::help::kMaxHelpFileSize) + 1 - bytes.size(), 'a'));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpBadInputTest,
    testing::Values(
        BadHelp{"Missing", "Kestavin.hlp", "F1", [](const QString&) {}, "не найден"},
        BadHelp{"Empty", "Kestavin.hlp", "F1", [](const QString& f) { Put(f, "Kestavin.hlp", ""); }, "пуст", true},
        BadHelp{"UnknownTopic", "Kestavin.hlp", "F1",
                [](const QString& f) { Put(f, "Kestavin.hlp", kTwoTopics); }, "нет такого раздела", true},
        BadHelp{"EmptyTopicId", "Kestavin.hlp", "",
                [](const QString& f) { Put(f, "Kestavin.hlp", kTwoTopics); }, "нет такого раздела", true},
        BadHelp{"OverOneMebibyte", "Kestavin.hlp", "F1",
                [](const QString& f) { Put(f, "Kestavin.hlp", OverTheLimit()); }, "больше 1 МиБ", true},
        BadHelp{"InvalidUtf8", "Kestavin.hlp", "About",
                [](const QString& f) { Put(f, "Kestavin.hlp", "#topic About \xCE \xF0 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE5\nx\n"); },
                "UTF-8", true},
        BadHelp{"BinaryData", "Kestavin.hlp", "F1",
                [](const QString& f) { Put(f, "Kestavin.hlp", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); },
                "двоичные данные", true},
        BadHelp{"MalformedTopicLine", "Kestavin.hlp", "F1",
                [](const QString& f) { Put(f, "Kestavin.hlp", "; справка\n#topic F1\nтекст\n"); },
                "в строке 2", true},
        BadHelp{"TenThousandQuotes", "Kestavin.hlp", "F1",
                [](const QString& f) {
                    Put(f, "Kestavin.hlp", "#topic F1 Справка\nТекст.\n" + QByteArray(10000, '>') + " x\n");
                },
                "ошибка в строке 3: в разделе «F1» больше 16 уровней вложенности", true},
        BadHelp{"FolderInTheFilesPlace", "Kestavin.hlp", "F1",
                [](const QString& f) { QDir(f).mkdir("Kestavin.hlp"); }, "папка", true},
        BadHelp{"SymbolicLinkLoop", "Kestavin.hlp", "F1",
                [](const QString& f) { QFile::link(f + "/Kestavin.hlp", f + "/Kestavin.hlp"); },
                "файл не читается: ", true},
        // Each name below would reach a good help file if it were followed.
        BadHelp{"NameWithAFolder", "sub/Kestavin.hlp", "A",
                [](const QString& f) { Put(f, "sub/Kestavin.hlp", kTwoTopics); }, "без папки"},
        BadHelp{"NameGoingUp", "../Kestavin.hlp", "A", [](const QString&) {}, "без папки"},
        BadHelp{"AbsoluteName", "/tmp/Kestavin.hlp", "A", [](const QString&) {}, "без папки"},
        BadHelp{"BackslashName", "sub\\Kestavin.hlp", "A", [](const QString&) {}, "без папки"},
        BadHelp{"DotDot", "..", "A", [](const QString&) {}, "без папки"},
        BadHelp{"EmptyName", "", "F1", [](const QString&) {}, "без папки"}),
    [](const auto& info) { return std::string(info.param.name); });

// For as long as it lives, this thread's file permissions hold for it even
// as root: the powers to pass them are out of its effective set.
class FilePermissionsHold {
public:
    FilePermissionsHold()
    {
        // If the capabilities cannot be read, lowered_ stays false and the object changes nothing,
        // neither now nor when it is destroyed.
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        // Version 3 of the interface splits the 64 capability bits over two structures. Both bits
        // cleared below are under 32, so they lie in the first; the second is passed on as read.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        // Only the effective set is lowered. The permitted set keeps both powers, and that is what
        // lets the destructor raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Takes effect for the calling thread alone, so the file has to be opened on the thread
        // that holds this object.
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~FilePermissionsHold()
    {
        // Nothing is written back unless the lowering succeeded; otherwise saved_ may hold nothing
        // that was read.
        if (lowered_)
            syscall(SYS_capset, &header_, saved_);
    }
    // A copy would restore the saved set a second time, possibly while the first object should
    // still hold it down.
    FilePermissionsHold(const FilePermissionsHold&) = delete;
    FilePermissionsHold& operator=(const FilePermissionsHold&) = delete;

private:
    // The 0 stands for the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// The file is there, in a folder the reader may not search: the message says
// it cannot be read, with the system's reason, not that there is none.
TEST_F(HelpViewerTest, AFileInAFolderThatCannotBeSearchedIsReportedUnreadableWithTheSystemsReason)
{
    WriteFile(InFolder("Kestavin.hlp"), kTwoTopics);
    const QByteArray folder = QFile::encodeName(folder_.path());
    // The file has to be written before this: with no permissions on the folder, nothing in it can
    // be reached by name.
    ASSERT_EQ(chmod(folder.constData(), 0), 0);
    {
        // The inner scope ends the hold right after the jump, so the rest of the test runs with
        // its usual powers.
        const FilePermissionsHold hold;
        Jump("Kestavin.hlp", "A");
    }
    // Given back before any check can end the test, or the temporary folder and its file could not
    // be deleted.
    ASSERT_EQ(chmod(folder.constData(), 0700), 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_THAT(messages_.front(), HasSubstr("справки «" + InFolder("Kestavin.hlp").toStdString() + "»"));
    // The expected text is asked of strerror rather than spelled out, so it follows the locale the
    // test runs in.
    EXPECT_THAT(messages_.front(), HasSubstr(std::string("файл не читается: ") + std::strerror(EACCES)));
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpViewerTest, AFileOfExactlyTheLimitOpens)
{
    // The other side of the OverOneMebibyte row: the limit itself still counts as allowed, one
    // byte more does not.
    WriteFile(InFolder("Kestavin.hlp"), QByteArray::fromStdString(help_samples::HelpFileOfSize(vcl::help::kMaxHelpFileSize)));
    Jump("Kestavin.hlp", "F1");
    EXPECT_THAT(messages_, testing::IsEmpty());
    EXPECT_TRUE(CurrentViewer().visible);
}

// As deep as the reader lets a topic go, in each way: the viewer shows it
// whole, down to the innermost word.
TEST_F(HelpViewerTest, TopicsAtTheNestingLimitAreShownWhole)
{
    constexpr std::size_t limit = vcl::help::kMaxTopicNesting;
    QByteArray indentedList;
    // Each item is indented two spaces more than the one above, which nests it one level deeper.
    // With a limit of 16, levels 0 to 14 are written here and the innermost follows with 30
    // spaces.
    for (std::size_t level = 0; level + 1 < limit; ++level)
        indentedList += QByteArray(static_cast<qsizetype>(2 * level), ' ') + "- пункт\n";
    indentedList += QByteArray(static_cast<qsizetype>(2 * (limit - 1)), ' ') + "- внутри\n";
    QByteArray emphasis = "Текст ";
    // The two marks alternate so that neighbours differ and each closing mark pairs with its own
    // opening one. For a limit of 2 the line is "*а _а внутри а_ а*".
    for (std::size_t level = 0; level < limit; ++level)
        emphasis += level % 2 ? "_а " : "*а ";
    emphasis += "внутри";
    // Closes from the innermost mark outwards. The test comes before the decrement, so the
    // unsigned counter runs from limit - 1 down to 0 and stops.
    for (std::size_t level = limit; level-- > 0;)
        emphasis += level % 2 ? " а_" : " а*";
    // Every body reaches the limit exactly. In QuotedLists each "> 1. " opens two levels, a quote
    // and a list, so it is repeated limit / 2 times.
    const std::vector<std::pair<const char*, QByteArray>> topics = {
        {"Quotes", QByteArray(limit, '>') + " внутри"},
        {"Lists", QByteArray("- ").repeated(limit) + "внутри"},
        {"QuotedLists", QByteArray("> 1. ").repeated(limit / 2) + "внутри"},
        {"IndentedList", indentedList},
        {"Emphasis", emphasis},
        {"Links", QByteArray("[").repeated(limit) + "внутри" + QByteArray("](#Quotes)").repeated(limit)},
    };
    QByteArray file;
    for (const auto& [id, body] : topics)
        file += QByteArray("#topic ") + id + " Глубоко\n" + body + "\n\n";
    WriteFile(InFolder("Kestavin.hlp"), file);

    for (const auto& [id, body] : topics) {
        Jump("Kestavin.hlp", id);
        EXPECT_THAT(messages_, testing::IsEmpty()) << id;
        EXPECT_TRUE(CurrentViewer().visible) << id;
        EXPECT_EQ(CurrentViewer().topic, id);
        EXPECT_THAT(CurrentViewer().plainText, HasSubstr("внутри")) << id;
        // A quote level left unread would stay in the text as its ">", right before the word.
        EXPECT_THAT(CurrentViewer().plainText, testing::Not(HasSubstr("> внутри"))) << id << ": shown as markup";
        QWidget* window = HelpWindow();
        ASSERT_NE(window, nullptr) << id << ": no help window";
        // Grabbing the window forces layout and painting now, with no event loop running, so
        // trouble with deep nesting in either step comes out here.
        window->grab(); // laid out and painted
    }
}

// A task list item shows a box, ticked for "[x]", in place of its bullet.
TEST_F(HelpViewerTest, TaskListItemsShowTheirBoxes)
{
    WriteFile(InFolder("Kestavin.hlp"), "#topic F1 Дела\n- [ ] открытое\n- [x] сделанное\n- обычный пункт\n");
    Jump("Kestavin.hlp", "F1");
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    std::vector<std::pair<std::string, QTextBlockFormat::MarkerType>> items;
    // The page's title is a block too, but belongs to no list, so it is passed over.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        if (block.textList())
            items.emplace_back(block.text().toStdString(), block.blockFormat().marker());
    using Marker = QTextBlockFormat::MarkerType;
    // The texts are compared whole, so a "[ ]" or "[x]" left in an item's text fails here as well.
    EXPECT_THAT(items, testing::ElementsAre(testing::Pair("открытое", Marker::Unchecked),
                                            testing::Pair("сделанное", Marker::Checked),
                                            testing::Pair("обычный пункт", Marker::NoMarker)));

    // The box is what the marker draws: without it the item looks otherwise.
    const auto paint = [&]() {
        // Painted straight from the document into an image of fixed size, so both pictures differ
        // only by what changed in the document.
        QImage image(320, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        browser->document()->drawContents(&painter, image.rect());
        return image;
    };
    const QImage withBoxes = paint();
    QTextCursor cursor(browser->document());
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        // The block's own format is taken and put back with just the marker changed;
        // setBlockFormat replaces everything, so a new format would lose indents and margins and
        // make the pictures differ for another reason.
        QTextBlockFormat format = block.blockFormat();
        format.setMarker(Marker::NoMarker);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    EXPECT_NE(paint(), withBoxes);
    EXPECT_THAT(messages_, testing::IsEmpty());
}

TEST_F(HelpViewerTest, TheFirstFolderThatHasTheFileWins)
{
    // The fixture's own folder comes first in the list and stays empty, so the test covers both
    // passing over a folder without the file and stopping at the first that has it.
    QTemporaryDir second, third;
    WriteFile(second.filePath("Kestavin.hlp"), "#topic F1 Из второй\nx\n");
    WriteFile(third.filePath("Kestavin.hlp"), "#topic F1 Из третьей\nx\n");
    vcl::help::SetSearchFolders(
        {folder_.path().toStdString(), second.path().toStdString(), third.path().toStdString()});
    Jump("Kestavin.hlp", "F1");
    EXPECT_THAT(messages_, testing::IsEmpty());
    EXPECT_EQ(CurrentViewer().title, "Из второй");
}

// Of several copies, the message names the one that was read: the one to mend.
TEST_F(HelpViewerTest, AMessageAboutTheContentNamesTheCopyThatWasRead)
{
    QTemporaryDir second, third;
    // The first copy found is malformed and the later one is good. The search stops at the first
    // all the same: bad content is reported, not skipped in favour of the next folder.
    WriteFile(second.filePath("Kestavin.hlp"), "#topic F1\nбез заголовка\n");
    WriteFile(third.filePath("Kestavin.hlp"), "#topic F1 Справка\nx\n");
    vcl::help::SetSearchFolders(
        {folder_.path().toStdString(), second.path().toStdString(), third.path().toStdString()});
    Jump("Kestavin.hlp", "F1");
    EXPECT_THAT(messages_, testing::ElementsAre(testing::AllOf(
                               HasSubstr("справки «" + second.filePath("Kestavin.hlp").toStdString() + "»"),
                               HasSubstr("в строке 1"))));
    EXPECT_FALSE(CurrentViewer().visible);
}

// The program's own folder, then <its folder>/../share/kestavin. The files
// get names of their own, so that nothing a build or an install put there
// is touched.
TEST_F(HelpViewerTest, DefaultLookupGoesToTheProgramsFolderThenItsDataFolder)
{
    // An empty list selects the default lookup.
    vcl::help::SetSearchFolders({});
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString dataFolder = QDir::cleanPath(programFolder + "/../" KESTAVIN_RELATIVE_DATADIR);
    // The process number keeps test programs that run side by side from using each other's file.
    const QString name = QString("HelpLookupTest-%1.hlp").arg(QCoreApplication::applicationPid());
    const bool dataFolderExisted = QDir(dataFolder).exists();

    // The data folder's copy is written first and alone, which shows that this folder is searched
    // at all. The copy beside the program comes second and must win. As both jumps use one name,
    // this also shows that the file is looked up anew each time.
    WriteFile(dataFolder + "/" + name, "#topic F1 Из папки данных\nx\n");
    Jump(name.toStdString(), "F1");
    EXPECT_EQ(CurrentViewer().title, "Из папки данных");

    WriteFile(programFolder + "/" + name, "#topic F1 Рядом с программой\nx\n");
    Jump(name.toStdString(), "F1");
    EXPECT_EQ(CurrentViewer().title, "Рядом с программой");

    // These files lie outside the temporary folder, so they are removed by hand. The checks above
    // are EXPECT, not ASSERT, so that a failed one still gets here.
    QFile::remove(programFolder + "/" + name);
    QFile::remove(dataFolder + "/" + name);
    // rmpath also removes the parents it leaves empty, such as "share" above "share/kestavin", and
    // stops at the first folder that still holds something.
    if (!dataFolderExisted)
        QDir().rmpath(dataFolder);
    EXPECT_THAT(messages_, testing::IsEmpty());
}

// Restores the current folder however the test ends.
class CurrentFolder {
public:
    // The old folder is read in the initializer, before the body changes it.
    explicit CurrentFolder(const QString& folder) : previous_(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(previous_); }

private:
    QString previous_;
};

TEST_F(HelpViewerTest, NeverLooksInTheCurrentFolder)
{
    QTemporaryDir current;
    const std::string name = "CurrentFolderTest.hlp";
    WriteFile(current.filePath(QString::fromStdString(name)), "#topic F1 Из текущей папки\nx\n");
    // Declared after the temporary folder and so destroyed before it: the process leaves the
    // folder before it is deleted.
    const CurrentFolder inside(current.path());

    // The empty list stands for the default lookup; ".", "" and "./" would each mean the current
    // folder if taken as relative paths; the last is a real folder without the file.
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{}, {"."}, {""}, {"./"}, {folder_.path().toStdString()}}) {
        // Jump appends, and each round expects exactly one message.
        messages_.clear();
        vcl::help::SetSearchFolders(folders);
        Jump(name, "F1");
        EXPECT_THAT(messages_, testing::ElementsAre(HasSubstr("не найден")))
            << "folders: " << testing::PrintToString(folders);
        EXPECT_FALSE(CurrentViewer().visible);
    }
}

class ProgramHelpViewerTest : public HelpViewerTest {
protected:
    void SetUp() override
    {
        // The base goes first: it saves the list that TearDown restores. The list replaced on the
        // next line is only the temporary folder's, so it can be dropped.
        HelpViewerTest::SetUp();
        vcl::help::SetSearchFolders({kProgramHelpFolder});
    }
};

TEST_F(ProgramHelpViewerTest, OpensBothMenuTopicsInOneReusedWindow)
{
    Jump("Kestavin.hlp", "F1");
    ASSERT_THAT(messages_, testing::IsEmpty());
    auto viewer = CurrentViewer();
    EXPECT_TRUE(viewer.visible);
    EXPECT_EQ(viewer.fileName, "Kestavin.hlp");
    EXPECT_EQ(viewer.topic, "F1");
    EXPECT_EQ(viewer.title, "Заряженная частица в магнитном поле");
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->windowTitle().toStdString(), viewer.title);
    EXPECT_THAT(viewer.plainText, HasSubstr("Заряженная частица в магнитном поле")) << "the title heads the page";
    EXPECT_THAT(viewer.plainText, HasSubstr("v∥ = v · cos α"));
    EXPECT_THAT(viewer.plainText, HasSubstr("v⊥ = v · sin α"));
    EXPECT_THAT(viewer.plainText, testing::Not(HasSubstr("**"))) << "Markdown is rendered, not shown";
    // Kept to compare after the second jump: the same pointer means the window was reused, not
    // replaced.
    QWidget* window = HelpWindow();

    Jump("Kestavin.hlp", "About");
    viewer = CurrentViewer();
    EXPECT_EQ(viewer.topic, "About");
    EXPECT_EQ(viewer.title, "О программе");
    EXPECT_THAT(viewer.plainText, HasSubstr("Кеставин 1.0"));
    EXPECT_EQ(HelpWindow(), window);
    EXPECT_THAT(messages_, testing::IsEmpty());
}

TEST_F(ProgramHelpViewerTest, ClickingALinkOpensItsTopicAndBackReturns)
{
    Jump("Kestavin.hlp", "F1");
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    // The click goes through the links in the shipped help text, so these topics must keep linking
    // on: F1 to About, and About to Lesson.
    ASSERT_TRUE(ClickLink(browser, "#About"));
    EXPECT_EQ(CurrentViewer().topic, "About");
    EXPECT_THAT(CurrentViewer().plainText, HasSubstr("Кеставин 1.0"));

    ASSERT_TRUE(ClickLink(browser, "#Lesson"));
    EXPECT_EQ(CurrentViewer().topic, "Lesson");

    ASSERT_NE(HelpWindow(), nullptr);
    // Takes the first tool button in the window, so Back has to stay the first one found there.
    auto* back = HelpWindow()->findChild<QToolButton*>();
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(CurrentViewer().topic, "About");
    back->click();
    EXPECT_EQ(CurrentViewer().topic, "F1");
    // The way was F1, About, Lesson. Two steps back use it up, and with nothing left to return to
    // the button must be disabled.
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(browser->source().isEmpty()) << "the browser never navigated by itself";
}

TEST_F(HelpViewerTest, FollowsOnlyLinksToTopicsOfTheSameFile)
{
    // Most of these would reach a topic B if only the part after "#" were looked at. "#%42" is
    // "#B" percent-encoded, so it would lead there if ids were decoded. "#A" names the topic
    // already shown.
    WriteFile(InFolder("Kestavin.hlp"),
              "#topic A Первый\n"
              "[веб](http://example.com/#B) [файл](file:///etc/passwd) [путь](/etc/passwd#B)\n"
              "[другая справка](Other.hlp#B) [со схемой](help:#B) [нет раздела](#C) [запрос](?x#B)\n"
              "[закодированный](#%42) [сам на себя](#A)\n"
              "[второй](#B)\n\n"
              "#topic B Второй\nТекст Б.\n");
    // Really there, so the link to it stays dead by rule and not for want of a file.
    WriteFile(InFolder("Other.hlp"), "#topic B Чужой\nx\n");
    Jump("Kestavin.hlp", "A");
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(LinksOnPage(browser), QStringList{"#B"}) << "every other link leads nowhere";

    for (const char* text : {"веб", "файл", "путь", "другая справка", "со схемой", "нет раздела", "запрос",
                             "закодированный", "сам на себя"}) {
        // Found by their text, since these pieces carry no href.
        ASSERT_TRUE(ClickText(browser, QString::fromUtf8(text))) << text;
        EXPECT_EQ(CurrentViewer().topic, "A") << text;
        EXPECT_EQ(CurrentViewer().fileName, "Kestavin.hlp") << text;
    }
    ASSERT_TRUE(ClickLink(browser, "#B"));
    EXPECT_EQ(CurrentViewer().title, "Второй");
    EXPECT_TRUE(browser->source().isEmpty());
    EXPECT_THAT(messages_, testing::IsEmpty());
}

// Qt would load an image by itself, from a file: URL, an absolute path or
// a path relative to the current folder; the viewer must load none of them,
// not even from the help folder.
TEST_F(HelpViewerTest, LoadsNoImageFromDisk)
{
    // An unusual size, so that a placeholder drawn for a missing image is not taken for this one.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString picturePath = InFolder("picture.png");
    ASSERT_TRUE(picture.save(picturePath));
    // The three ways to name one file: a file: URL, an absolute path and a bare name.
    const QStringList sources = {QUrl::fromLocalFile(picturePath).toString(), picturePath, "picture.png"};
    QByteArray topic = "#topic A Картинки\n";
    for (const QString& source : sources)
        topic += "![картинка](" + source.toUtf8() + ")\n\n";
    WriteFile(InFolder("Kestavin.hlp"), topic);
    // Makes the bare name reachable, so that a load relative to the current folder would succeed
    // and be noticed.
    const CurrentFolder inside(folder_.path());

    Jump("Kestavin.hlp", "A");
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(HelpWindow(), nullptr);
    HelpWindow()->grab(); // lays out and paints the page, images included
    for (const QString& source : sources) {
        // Asks the document as its layout does. The answer may be a decoded image or raw bytes, so
        // it is compared with the picture in both forms; an empty answer has size 0 and differs
        // from both.
        const QVariant resource = browser->document()->resource(QTextDocument::ImageResource, QUrl(source));
        EXPECT_NE(resource.value<QImage>().size(), picture.size()) << source.toStdString();
        EXPECT_NE(resource.toByteArray().size(), QFileInfo(picturePath).size()) << source.toStdString();
    }
}

TEST_F(ProgramHelpViewerTest, EscapeClosesTheWindowAndAJumpReopensIt)
{
    Jump("Kestavin.hlp", "F1");
    QTextBrowser* browser = HelpBrowser();
    ASSERT_NE(browser, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the browser and not to the window, as the key would arrive while a reader is in the
    // text.
    QApplication::sendEvent(browser, &escape);
    EXPECT_FALSE(CurrentViewer().visible);

    Jump("Kestavin.hlp", "About");
    EXPECT_TRUE(CurrentViewer().visible);
    EXPECT_EQ(CurrentViewer().topic, "About");
}

TEST_F(ProgramHelpViewerTest, CloseViewerForgetsTheWindow)
{
    Jump("Kestavin.hlp", "F1");
    ASSERT_NE(HelpWindow(), nullptr);
    vcl::help::CloseViewer();
    // Checked with no event loop in between, so the window must be gone when CloseViewer returns,
    // not merely marked for later deletion.
    EXPECT_EQ(HelpWindow(), nullptr);
    EXPECT_FALSE(CurrentViewer().visible);
    EXPECT_EQ(CurrentViewer().topic, "");
}

// A failed jump leaves the topic the reader has open as it was.
TEST_F(ProgramHelpViewerTest, AFailedJumpKeepsTheOpenTopic)
{
    Jump("Kestavin.hlp", "F1");
    Jump("Kestavin.hlp", "NoSuchTopic");
    // Exactly one message, so this also shows that the first jump reported nothing.
    EXPECT_THAT(messages_, testing::ElementsAre(HasSubstr("«NoSuchTopic»")));
    EXPECT_TRUE(CurrentViewer().visible);
    EXPECT_EQ(CurrentViewer().topic, "F1");
}

} // namespace

namespace {

// What the window shows, as the structure a reader finds in it: headings,
// list items (with their boxes), table cells and the links that lead
// somewhere, in the order they come. tests/web/help.test.mjs reads the
// page's the same way, against the same list.
std::vector<std::string> ShownStructure(const QTextBrowser* browser)
{
    const auto simplified = [](const QString& text) { return text.simplified().toStdString(); };
    std::vector<std::string> shown;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        // These two are Unicode noncharacters that a text document keeps among its text as markers
        // of its own. Left in, they would spoil the comparison and make an empty cell look filled.
        const QString text = block.text().remove(QChar(0xFDD0)).remove(QChar(0xFDD1));
        // Tables are tested first, so a heading or list item inside a cell counts as part of the
        // cell. The pointer is null for a block outside any table.
        if (auto* table = qobject_cast<QTextTable*>(QTextCursor(block).currentTable())) {
            const QTextTableCell cell = table->cellAt(block.position());
            // A cell may hold several blocks; only the one that starts it adds an entry, so each
            // cell is listed once, with the text of its first block.
            if (cell.isValid() && cell.firstPosition() == block.position()) {
                // Rows count from 0: with one header row, row 0 gives "th" and row 1 gives "td".
                // An empty cell is the bare word, with no space after it.
                const bool header = cell.row() < table->format().headerRowCount();
                shown.push_back(std::string(header ? "th" : "td") + (text.isEmpty() ? "" : " " + simplified(text)));
            }
        } else if (const int level = block.blockFormat().headingLevel(); level > 0) {
            shown.push_back("h" + std::to_string(level) + " " + simplified(text));
        } else if (block.textList()) {
            // The box goes before the text, as in "li [x] сделанное"; an item without one gives
            // "li обычный пункт".
            const auto marker = block.blockFormat().marker();
            const std::string box = marker == QTextBlockFormat::MarkerType::Checked ? "[x] "
                : marker == QTextBlockFormat::MarkerType::Unchecked                 ? "[ ] "
                                                                                    : "";
            shown.push_back("li " + box + simplified(text));
        }
        // Runs for every kind of block, so links come right after the entry of the block that
        // holds them, and a plain paragraph adds its links alone.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                shown.push_back("a " + href.toStdString() + " " + simplified(it.fragment().text()));
    }
    return shown;
}

} // namespace

TEST_F(HelpViewerTest, ShowsTheStructureBothWindowsShow)
{
    QFile cases(KESTAVIN_SOURCE_DIR "/tests/vcl/data/help-structure.json");
    ASSERT_TRUE(cases.open(QIODevice::ReadOnly));
    const QJsonArray topics = QJsonDocument::fromJson(cases.readAll()).array();
    // A file that cannot be parsed gives an empty array too; without this check the loop would not
    // run and the test would pass having compared nothing.
    ASSERT_FALSE(topics.isEmpty());
    for (const QJsonValue& topic : topics) {
        const QString name = topic["name"].toString();
        // The About topic is added so that a link to "#About" in a case has somewhere to lead and
        // is shown as a link.
        WriteFile(InFolder("Kestavin.hlp"), ("#topic F1 Справка\n" + topic["markdown"].toString()
                                             + "\n#topic About О программе\nКеставин.\n").toUtf8());
        Jump("Kestavin.hlp", "F1");
        // Fatal, because after a refused jump there would be no browser for ShownStructure to
        // walk.
        ASSERT_THAT(messages_, testing::IsEmpty()) << name.toStdString();
        std::vector<std::string> expected;
        for (const QJsonValue& item : topic["structure"].toArray())
            expected.push_back(item.toString().toStdString());
        EXPECT_EQ(ShownStructure(HelpBrowser()), expected) << name.toStdString();
        vcl::help::CloseViewer();
    }
}

// The reader's limit cases through the window: refused with the reader's
// message, or shown whole.
class HelpLimitWindowTest : public HelpViewerTest, public testing::WithParamInterface<help_samples::LimitCase> {};

TEST_P(HelpLimitWindowTest, IsRefusedWithTheMessageOrShown)
{
    const help_samples::LimitCase& c = GetParam();
    WriteFile(InFolder("Kestavin.hlp"), QByteArray::fromStdString(c.file));
    Jump("Kestavin.hlp", "F1");
    // An empty limit means the file is to be shown. A case marked tableOver128Columns is refused
    // only where WideTablesAreTables() holds; elsewhere it is expected to open like any other.
    if (c.limit.empty() || (c.tableOver128Columns && !help_samples::WideTablesAreTables())) {
        EXPECT_THAT(messages_, testing::IsEmpty());
        EXPECT_TRUE(CurrentViewer().visible);
        HelpWindow()->grab(); // laid out and painted
        return;
    }
    ASSERT_EQ(messages_.size(), 1u);
    // Matched from the colon to the full stop, so the line number, the topic and the wording are
    // all pinned, with nothing between them.
    EXPECT_THAT(messages_.front(), HasSubstr(": ошибка в строке " + std::to_string(c.line) + ": в разделе «F1» "
                                             + c.limit + "."));
    EXPECT_FALSE(CurrentViewer().visible);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpLimitWindowTest, testing::ValuesIn(help_samples::LimitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The document's marks as the desktop shows them: each emphasis, code and a
// link that leads nowhere look as they should, and that link has no
// destination to follow.
TEST_F(HelpViewerTest, ShowsEachMarkAsItLooks)
{
    WriteFile(InFolder("Kestavin.hlp"),
              "#topic F1 Справка\n**жирный** *курсив* ~~зачёркнутый~~ `код` [никуда](#Nowhere) [туда](#About)\n\n"
              "> цитата\n\n```\nблок кода\n```\n#topic About О программе\nКеставин.\n");
    Jump("Kestavin.hlp", "F1");
    ASSERT_THAT(messages_, testing::IsEmpty());
    // Keyed by the text itself, so the words in the sample must differ: of two equal ones the
    // later would win. A text that is not on the page yields a default format, which has none of
    // the marks checked below.
    std::map<std::string, QTextCharFormat> formats;
    std::map<std::string, QTextBlockFormat> blocks;
    for (QTextBlock block = HelpBrowser()->document()->begin(); block.isValid(); block = block.next()) {
        blocks[block.text().toStdString()] = block.blockFormat();
        // Trimmed because a space beside a word may fall into the same fragment.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            formats[it.fragment().text().trimmed().toStdString()] = it.fragment().charFormat();
    }
    EXPECT_GE(formats["жирный"].fontWeight(), QFont::Bold);
    EXPECT_TRUE(formats["курсив"].fontItalic());
    EXPECT_TRUE(formats["зачёркнутый"].fontStrikeOut());
    // Either is enough: the format can ask for fixed pitch outright, or name a font family that
    // turns out to have it.
    EXPECT_TRUE(formats["код"].fontFixedPitch() || QFontInfo(formats["код"].font()).fixedPitch());
    const QColor link = HelpBrowser()->palette().link().color();
    EXPECT_EQ(formats["туда"].anchorHref(), "#About");
    // Missing text would pass this line too; the underline and colour checks that follow are what
    // show the words are really there.
    EXPECT_TRUE(formats["никуда"].anchorHref().isEmpty());
    EXPECT_TRUE(formats["никуда"].fontUnderline());
    EXPECT_EQ(formats["никуда"].foreground().color(), link) << "a link that leads nowhere looks like one";
    EXPECT_GT(blocks["цитата"].leftMargin(), 0) << "a quote is set in";
    EXPECT_TRUE(blocks["блок кода"].nonBreakableLines()) << "a code block keeps its lines";
}
