/*
 * Feeds byte strings to ParseHelpFile and checks what comes back: either topics with their titles
 * and trimmed text, or no topics and an error with its line and detail, which DescribeError turns
 * into a Russian sentence. The refusals are a table, many of whose entries append bad bytes to one
 * small valid topic so that the reported line is known. Further tests cover accepted files, exact
 * size limits, cut characters and topic ids. The last group reads the program's own help from the
 * source tree and holds its links, wording and formulas to rules that the parser does not enforce.
 */
#include "vcl/HelpFile.h"

#include "support/HelpSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string_view>
#include <string>

namespace {

using vcl::help::HelpFileError;
using vcl::help::HelpTopic;
using vcl::help::kMaxHelpFileSize;
using vcl::help::ParseHelpFile;

using namespace std::string_literals; // inputs with NUL bytes

struct BadInput {
    const char* name;
    std::string bytes;
    HelpFileError error;
    // Counted from 1; 0 means that the error concerns the file as a whole and has no line.
    std::size_t line;
    // The topic id the error is about, or the text that stood in its place; empty when there is
    // none.
    std::string detail = {};
};

std::ostream& operator<<(std::ostream& out, const BadInput& input) { return out << input.name; }

class HelpFileBadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(HelpFileBadInputTest, IsRefusedWithItsReasonAndLine)
{
    const auto result = ParseHelpFile(GetParam().bytes);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, GetParam().error);
    EXPECT_EQ(result.line, GetParam().line);
    EXPECT_EQ(result.detail, GetParam().detail);
    // Nothing is kept from a refused file, not even the valid topic that many of the inputs begin
    // with.
    EXPECT_TRUE(result.topics.empty());

    // The sentence must name the line and quote the detail wherever the result has them, so that
    // an author can find the place from the message alone.
    const std::string reason = vcl::help::DescribeError(result);
    EXPECT_FALSE(reason.empty());
    if (GetParam().line > 0) {
        EXPECT_THAT(reason, testing::HasSubstr("строке " + std::to_string(GetParam().line)));
    }
    if (!GetParam().detail.empty()) {
        EXPECT_THAT(reason, testing::HasSubstr("«" + GetParam().detail + "»"));
    }
}

const std::string kGoodTopic = "#topic A Заголовок\nТекст.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HelpFileBadInputTest,
    testing::Values(
        BadInput{"NoBytes", "", HelpFileError::Empty, 0},
        BadInput{"BlankLinesOnly", "\n  \n\t\r\n", HelpFileError::Empty, 0},
        BadInput{"ByteOrderMarkOnly", "\xEF\xBB\xBF\n", HelpFileError::Empty, 0},
        BadInput{"OneByteOverTheLimit", kGoodTopic + std::string(kMaxHelpFileSize - kGoodTopic.size() + 1, 'a'),
                 HelpFileError::TooLarge, 0},
        BadInput{"Nul", kGoodTopic + "ab\0cd\n"s, HelpFileError::Binary, 3},
        BadInput{"ControlCharacter", kGoodTopic + "\x01", HelpFileError::Binary, 3},
        BadInput{"Delete", "\x7F" + kGoodTopic, HelpFileError::Binary, 1},
        BadInput{"PngImage", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, HelpFileError::Binary, 2},
        BadInput{"LoneContinuationByte", kGoodTopic + "\x80\n", HelpFileError::InvalidUtf8, 3},
        BadInput{"Latin1Text", "#topic A Caf\xE9\nx\n", HelpFileError::InvalidUtf8, 1},
        BadInput{"OverlongSlash", kGoodTopic + "\xC0\xAF", HelpFileError::InvalidUtf8, 3},
        BadInput{"OverlongThreeBytes", kGoodTopic + "\xE0\x80\xAF", HelpFileError::InvalidUtf8, 3},
        BadInput{"Surrogate", kGoodTopic + "\xED\xA0\x80", HelpFileError::InvalidUtf8, 3},
        BadInput{"BeyondU10FFFF", kGoodTopic + "\xF4\x90\x80\x80", HelpFileError::InvalidUtf8, 3},
        BadInput{"LeadByteF5", kGoodTopic + "\xF5\x80\x80\x80", HelpFileError::InvalidUtf8, 3},
        BadInput{"CutInsideACharacter", kGoodTopic + "\xD0", HelpFileError::InvalidUtf8, 3},
        BadInput{"TextBeforeTheFirstTopic", "; комментарий\nтекст\n" + kGoodTopic,
                 HelpFileError::TextBeforeFirstTopic, 2},
        BadInput{"HeadingBeforeTheFirstTopic", "# F1\n" + kGoodTopic, HelpFileError::TextBeforeFirstTopic, 1},
        BadInput{"MarkerWithoutId", "#topic\nx\n", HelpFileError::BadTopicLine, 1},
        BadInput{"IdWithoutTitle", "#topic F1   \nx\n", HelpFileError::BadTopicLine, 1, "F1"},
        BadInput{"IdWithAPath", "#topic ../F1 Заголовок\nx\n", HelpFileError::BadTopicLine, 1, "../F1"},
        BadInput{"CyrillicId", "#topic Раздел Заголовок\nx\n", HelpFileError::BadTopicLine, 1, "Раздел"},
        BadInput{"IdOf65Characters", "#topic " + std::string(65, 'a') + " T\nx\n", HelpFileError::BadTopicLine,
                 1, std::string(65, 'a')},
        BadInput{"IdAsLongAsALine", "#topic " + std::string(100, 'a') + "\nx\n", HelpFileError::BadTopicLine, 1,
                 std::string(80, 'a') + "…"},
        BadInput{"DuplicateId", kGoodTopic + "#topic A Другой\ny\n", HelpFileError::DuplicateTopic, 3, "A"},
        BadInput{"EmptyTopicBeforeAnother", "#topic A T\n\n \n#topic B U\nx\n", HelpFileError::EmptyTopic, 1, "A"},
        BadInput{"EmptyLastTopic", kGoodTopic + "\n#topic B U\n\n", HelpFileError::EmptyTopic, 4, "B"},
        BadInput{"TopicOverItsLimit", kGoodTopic + "#topic B Длинный\n" + std::string(vcl::help::kMaxTopicSize, 'a'),
                 HelpFileError::TopicTooLarge, 3, "B"},
        // 10 KB of quote markers: far under the size limit, and 10 000
        // levels for a window to build.
        BadInput{"TenThousandQuotes", "#topic F1 Справка\n" + std::string(10000, '>') + " x\n",
                 HelpFileError::TopicOverLimit, 2, "F1"},
        BadInput{"DeepLineAfterBlankLines",
                 kGoodTopic + "#topic B Цитаты\n\n\nТекст.\n\n" + std::string(40, '>') + "\n",
                 HelpFileError::TopicOverLimit, 8, "B"},
        BadInput{"CommentsOnly", "; один\n;два\n", HelpFileError::NoTopics, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpFileTest, ReadsTopicsWithTheirTitlesAndTrimmedBodies)
{
    // Mixes what an editor may leave behind: a byte order mark, CRLF and LF line ends, padding
    // around a title, a tab after the marker, and no line end at the close.
    const std::string file =
        "\xEF\xBB\xBF; комментарий\r\n"
        "\r\n"
        "#topic F1   Заряд в поле  \r\n"
        "\r\n"
        "Первый абзац.\r\n"
        "\r\n"
        "; это текст, не комментарий\r\n"
        "#topics тоже текст\r\n"
        "\r\n"
        "#topic\tAbout_2-x\tО программе\n"
        "[назад](#F1)";
    const auto result = ParseHelpFile(file);
    ASSERT_TRUE(result.ok()) << vcl::help::DescribeError(result);
    ASSERT_EQ(result.topics.size(), 2u);
    EXPECT_EQ(result.topics[0].id, "F1");
    EXPECT_EQ(result.topics[0].title, "Заряд в поле");
    // A semicolon starts a comment only before the first topic, and "#topics" is no marker because
    // the word goes on. Line ends come out as LF, and blank lines at either end are dropped while
    // those between paragraphs stay.
    EXPECT_EQ(result.topics[0].markdown, "Первый абзац.\n\n; это текст, не комментарий\n#topics тоже текст\n");
    EXPECT_EQ(result.topics[1].id, "About_2-x");
    EXPECT_EQ(result.topics[1].title, "О программе");
    // The missing last line end is added, so a body ends with one either way.
    EXPECT_EQ(result.topics[1].markdown, "[назад](#F1)\n");

    ASSERT_NE(result.Find("About_2-x"), nullptr);
    EXPECT_EQ(result.Find("About_2-x")->title, "О программе");
    EXPECT_EQ(result.Find("f1"), nullptr) << "ids are case-sensitive";
    EXPECT_EQ(result.Find(""), nullptr);
}

TEST(HelpFileTest, AcceptsAFileAndATopicOfExactlyTheirLimits)
{
    // One topic cannot fill a file, as its own limit is lower, so the sample has to reach the size
    // with many topics.
    const auto file = ParseHelpFile(help_samples::HelpFileOfSize(kMaxHelpFileSize));
    ASSERT_TRUE(file.ok()) << vcl::help::DescribeError(file);
    EXPECT_GT(file.topics.size(), 100u);

    // The line end is part of the size: kMaxTopicSize - 1 letters and one "\n" are exactly the
    // limit.
    const std::string body = std::string(vcl::help::kMaxTopicSize - 1, 'a') + "\n";
    const auto topic = ParseHelpFile("#topic A Длинный\n\n" + body + "\n\n");
    ASSERT_TRUE(topic.ok()) << vcl::help::DescribeError(topic);
    EXPECT_EQ(topic.topics.front().markdown, body) << "blank lines around the text do not count";
}

// Every cut of a file at a character boundary is still UTF-8; a cut inside a
// character is not. This checks the decoder on every length of every
// sequence the help text uses (Cyrillic, "∥", "⊥", "←", and a 4-byte one).
TEST(HelpFileTest, TellsCutCharactersFromWholeOnes)
{
    const std::string file = "#topic A Заголовок\nv∥ = v · cos alfa, v⊥, Alt+←, 𝐁.\n";
    for (std::size_t length = 0; length <= file.size(); ++length) {
        const std::string cut = file.substr(0, length);
        // A UTF-8 continuation byte has the form 10xxxxxx, so the mask 0xC0 leaves 0x80. If the
        // first byte cut off is one of these, the cut splits a character: "З" is D0 97, and
        // cutting before 97 leaves a lone D0.
        const bool atBoundary =
            length == file.size() || (static_cast<unsigned char>(file[length]) & 0xC0) != 0x80;
        const auto result = ParseHelpFile(cut);
        // Only this one error is compared, because a short cut may be refused for other reasons:
        // nothing at all is Empty, and "#topic A" lacks its title. A cut inside the title's first
        // letter must still be reported as bad UTF-8, so the encoding is checked before the topic
        // line.
        EXPECT_EQ(result.error == HelpFileError::InvalidUtf8, !atBoundary) << "cut at byte " << length;
    }
}

TEST(HelpFileTest, TopicIdsAreShortAsciiWords)
{
    for (const char* id : {"F1", "About", "a", "x_y-z", "0"})
        EXPECT_TRUE(vcl::help::IsValidTopicId(id)) << id;
    // "Ф1" begins with a Cyrillic letter, and the dots and the slash are refused because an id is
    // not a path.
    for (const char* id : {"", "a b", "a/b", "..", "#F1", "Ф1", "a.b"})
        EXPECT_FALSE(vcl::help::IsValidTopicId(id)) << id;
    // The longest id allowed; the table of bad inputs has the one of 65.
    EXPECT_TRUE(vcl::help::IsValidTopicId(std::string(64, 'a')));
}

// Reads the bytes as they are, with no conversion of line ends. A file that cannot be opened gives
// an empty string, which ParseHelpFile then refuses as Empty. The macro must be a string literal,
// since the path is joined to it by the compiler.
std::string ReadProgramHelp()
{
    std::ifstream in(KESTAVIN_SOURCE_DIR "/help/Kestavin.hlp", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The menu opens "F1" and "About"; a broken link in the program's own help
// would only show as a click that does nothing.
TEST(ProgramHelpFileTest, HasBothMenuTopicsAndNoBrokenLinks)
{
    const auto help = ParseHelpFile(ReadProgramHelp());
    ASSERT_TRUE(help.ok()) << vcl::help::DescribeError(help);
    ASSERT_NE(help.Find("F1"), nullptr);
    ASSERT_NE(help.Find("About"), nullptr);

    // Captures what stands between "](" and the closing bracket or a space: "[назад](#F1)" gives
    // "#F1", and the id looked up is "F1".
    const std::regex link(R"(\]\(([^)\s]*)\))");
    for (const HelpTopic& topic : help.topics) {
        int links = 0;
        for (std::sregex_iterator it(topic.markdown.begin(), topic.markdown.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            ++links;
            // An ASSERT, because substr(1) below needs at least the leading "#"; an empty target
            // stops the test here.
            ASSERT_TRUE(target.starts_with('#')) << topic.id << " links outside the file: " << target;
            EXPECT_NE(help.Find(target.substr(1)), nullptr) << topic.id << " links to a missing topic " << target;
        }
        // Every topic must offer a way on to another, or a reader who follows a link gets stuck in
        // it.
        EXPECT_GT(links, 0) << "topic " << topic.id << " is a dead end";
    }
}

TEST(ProgramHelpFileTest, F1ExplainsThePictureAndAboutNamesTheProgram)
{
    const auto help = ParseHelpFile(ReadProgramHelp());
    ASSERT_TRUE(help.ok());
    // Refers into help, which has to outlive it.
    const std::string& f1 = help.Find("F1")->markdown;
    // The phrases are compared byte by byte. The formulas contain U+00A0, so the same formula
    // typed with ordinary spaces is not found.
    for (const char* phrase : {"v\u00a0·\u00a0cos\u00a0α", "v\u00a0·\u00a0sin\u00a0α", "Поле B", "Панель V", "Панель F", "винтов",
                               "**окружности**", "**прямой**", "Неподвижный заряд", "Неподвижное поле",
                               "alfa -", "alfa+", "F1", "по часовой стрелке", "положительный",
                               "правилом левой"})
        EXPECT_THAT(f1, testing::HasSubstr(phrase));
    EXPECT_THAT(help.Find("About")->markdown, testing::HasSubstr("Кеставин 1.0"));
    EXPECT_EQ(help.Find("About")->title, "О программе");
}

// A formula broken across two lines of the viewer reads as two fragments; the
// help keeps each on one line with non-breaking spaces around its signs.
TEST(ProgramHelpFileTest, KeepsEachFormulaOnOneLine)
{
    const std::string help = ReadProgramHelp();
    const std::string nbsp = "\u00a0";
    for (const std::string sign : {"·", "/ (q", "≈"}) {
        // Looks for an ordinary space only; a non-breaking one is the bytes C2 A0 and does not
        // match. The message shows up to 40 bytes before the place, or starts at the beginning of
        // the text if there are fewer.
        for (std::size_t at = help.find(" " + sign); at != std::string::npos; at = help.find(" " + sign, at + 1))
            ADD_FAILURE() << "a breaking space before \"" << sign << "\": " << help.substr(at > 40 ? at - 40 : 0, 80);
        for (std::size_t at = help.find(sign + " "); at != std::string::npos; at = help.find(sign + " ", at + 1))
            ADD_FAILURE() << "a breaking space after \"" << sign << "\": " << help.substr(at > 40 ? at - 40 : 0, 80);
    }
    // The loops above would find nothing wrong in a text without formulas, so one full formula is
    // required to be there.
    EXPECT_THAT(help, testing::HasSubstr("T" + nbsp + "=" + nbsp + "2π" + nbsp + "·" + nbsp + "m" + nbsp + "/" + nbsp +
                                         "(q" + nbsp + "·" + nbsp + "B)"));
}

// The angle is α in the text; "alfa" only where the help names the window's
// own label and buttons.
TEST(ProgramHelpFileTest, CallsTheAngleAlphaOutsideTheInterfacesNames)
{
    // A copy to cut from: the names of the label and the buttons are erased one by one, and an
    // "alfa" still left over must come from the running text.
    std::string help = ReadProgramHelp();
    for (const std::string name : {"alfa =", "alfa -", "alfa+"})
        for (std::size_t at; (at = help.find(name)) != std::string::npos;)
            help.erase(at, name.size());
    // The message is built only when the check fails, so the position it searches for exists by
    // then.
    EXPECT_EQ(help.find("alfa"), std::string::npos) << help.substr(help.find("alfa") > 40 ? help.find("alfa") - 40 : 0, 80);
}

} // namespace
