/*
 * Turns the bytes of a help file into topics, or into the first fault found with its line, and
 * words that fault for the user. The parser first judges the bytes as a whole (size, blankness,
 * control bytes, UTF-8) and only then walks the lines. Lines after a topic line are collected as
 * views and become that topic's text when the next topic line or the end of the input closes it.
 * Closing also measures the topic's document, so a fault in a topic's text is reported before one
 * in the topic line that follows it. The views point into the caller's bytes; the result owns
 * copies.
 */
#include "vcl/HelpFile.h"

#include "vcl/Utf8.h"

#include <algorithm>
#include <utility>
#include <unordered_set>

namespace vcl::help {

namespace {

constexpr std::string_view kTopicMarker = "#topic";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// An empty line counts as blank too.
bool IsBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), IsBlank);
}

// Tab, line feed and carriage return are text; every other C0 control and
// DEL only turn up in files that are not text at all.
bool IsControl(unsigned char c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

std::size_t LineOf(std::string_view text, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// The marker must stand at the very start and end there or be followed by a blank, so "#topics"
// and an indented "#topic" are ordinary text.
bool IsTopicLine(std::string_view line)
{
    return line.starts_with(kTopicMarker)
        && (line.size() == kTopicMarker.size() || IsBlank(line[kTopicMarker.size()]));
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

struct TopicLine {
    std::string_view id;
    std::string_view title;
};

// Only for a line IsTopicLine accepts. "#topic intro  First steps" gives the id "intro" and the
// title "First steps"; a missing part comes out empty and is left for the caller to refuse.
TopicLine SplitTopicLine(std::string_view line)
{
    std::string_view rest = TrimBlanks(line.substr(kTopicMarker.size()));
    // With no title the search yields npos; capped to the size, it keeps the second substr from
    // throwing.
    const std::size_t idEnd = std::min(rest.find_first_of(" \t"), rest.size());
    return {rest.substr(0, idEnd), TrimBlanks(rest.substr(idEnd))};
}

// The body keeps its inner blank lines; the ones around it are only the
// author's spacing between topics.
std::string JoinBody(const std::vector<std::string_view>& lines)
{
    auto first = std::find_if_not(lines.begin(), lines.end(), IsBlankLine);
    auto last = std::find_if_not(lines.rbegin(), lines.rend(), IsBlankLine).base();
    std::string body;
    // With nothing but blank lines `first` is the end and `last` the beginning, so the test must
    // be `<`: `!=` would run past the end.
    for (auto it = first; it < last; ++it) {
        body.append(*it);
        body.push_back('\n');
    }
    return body;
}

// The detail goes into a message box; a malformed id may be a whole line long.
constexpr std::size_t kMaxDetailLength = 80;

HelpParseResult Failure(HelpFileError error, std::size_t line = 0, std::string_view detail = {},
                        TopicLimit limit = TopicLimit::None)
{
    HelpParseResult result;
    result.error = error;
    result.limit = limit;
    result.line = line;
    if (detail.size() > kMaxDetailLength) {
        // Steps back while the first byte left out is a UTF-8 continuation byte, so no character
        // is split: one ASCII letter followed by two-byte letters is cut at 79, not 80.
        std::size_t cut = kMaxDetailLength;
        while (cut > 0 && (static_cast<unsigned char>(detail[cut]) & 0xC0) == 0x80)
            --cut;
        result.detail = std::string(detail.substr(0, cut)) + "…";
    } else {
        result.detail = std::string(detail);
    }
    return result;
}

} // namespace

bool IsValidTopicId(std::string_view id)
{
    if (id.empty() || id.size() > kMaxTopicIdLength)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-';
    });
}

const HelpTopic* HelpParseResult::Find(std::string_view id) const
{
    // The pointer leads into `topics` and holds only as long as that vector is neither changed nor
    // destroyed.
    auto it = std::find_if(topics.begin(), topics.end(),
                           [&](const HelpTopic& topic) { return topic.id == id; });
    return it == topics.end() ? nullptr : &*it;
}

HelpParseResult ParseHelpFile(std::string_view bytes)
{
    // Exactly kMaxHelpFileSize bytes still pass. ReadUpToLimit reads one byte more than that so
    // that a longer file is refused here.
    if (bytes.size() > kMaxHelpFileSize)
        return Failure(HelpFileError::TooLarge);
    std::string_view text = bytes;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    if (std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c) || c == '\n'; }))
        return Failure(HelpFileError::Empty);

    // Control bytes are looked for first: a binary file is nearly always
    // invalid UTF-8 as well, and "binary data" is the truer reason.
    auto control = std::find_if(text.begin(), text.end(),
                                [](char c) { return IsControl(static_cast<unsigned char>(c)); });
    if (control != text.end())
        return Failure(HelpFileError::Binary, LineOf(text, static_cast<std::size_t>(control - text.begin())));
    if (auto bad = FirstInvalidUtf8(text))
        return Failure(HelpFileError::InvalidUtf8, LineOf(text, *bad));

    HelpParseResult result;
    // The keys view the input, not the ids in result.topics: those strings move when the vector
    // grows, which could leave views of them dangling.
    std::unordered_set<std::string_view> ids; // a file may hold tens of thousands of topics
    std::vector<std::string_view> body;
    std::size_t topicLineNumber = 0;
    // The fault and the line that shows it: the topic's own line, or for
    // a limit its document passes the line of the text that passes it.
    TopicLimit limit = TopicLimit::None;
    // Closes the topic opened last, if there is one. It must run before the next topic is pushed,
    // since it writes to topics.back(). The limit passed goes out through `limit`, as the pair has
    // no place for it.
    auto finishTopic = [&]() -> std::pair<HelpFileError, std::size_t> {
        if (result.topics.empty())
            return {HelpFileError::None, 0};
        std::string& markdown = result.topics.back().markdown;
        markdown = JoinBody(body);
        const std::size_t firstTextLine = topicLineNumber + 1
            + static_cast<std::size_t>(std::find_if_not(body.begin(), body.end(), IsBlankLine) - body.begin());
        body.clear();
        if (markdown.empty())
            return {HelpFileError::EmptyTopic, topicLineNumber};
        // The size includes the line feed JoinBody puts after each line, but not the carriage
        // return of a CRLF ending. Checking it first bounds the text RenderTopic has to measure.
        if (markdown.size() > kMaxTopicSize)
            return {HelpFileError::TopicTooLarge, topicLineNumber};
        if (const TopicDocument document = RenderTopic(result.topics.back().title, markdown, {}, true); !document.ok()) {
            limit = document.over;
            return {HelpFileError::TopicOverLimit, firstTextLine + document.line - 1};
        }
        return {HelpFileError::None, 0};
    };

    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        // Steps over the line feed. A final one therefore starts no extra empty line, and a last
        // line without one ends the loop as well.
        start = end + 1;
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);

        if (IsTopicLine(line)) {
            if (const auto [error, at] = finishTopic(); error != HelpFileError::None)
                return Failure(error, at, result.topics.back().id, limit);
            const TopicLine topic = SplitTopicLine(line);
            // Both faults share one error code; DescribeError tells them apart by the id passed as
            // detail.
            if (!IsValidTopicId(topic.id) || topic.title.empty())
                return Failure(HelpFileError::BadTopicLine, lineNumber, topic.id);
            if (!ids.insert(topic.id).second)
                return Failure(HelpFileError::DuplicateTopic, lineNumber, topic.id);
            result.topics.push_back({std::string(topic.id), std::string(topic.title), {}});
            topicLineNumber = lineNumber;
        } else if (!result.topics.empty()) {
            // Inside a topic a line starting with ';' is text; it is a comment only before the
            // first topic.
            body.push_back(line);
        } else if (!IsBlankLine(line) && !line.starts_with(';')) {
            return Failure(HelpFileError::TextBeforeFirstTopic, lineNumber);
        }
    }
    // No topic line follows the last topic, so it is closed here.
    if (const auto [error, at] = finishTopic(); error != HelpFileError::None)
        return Failure(error, at, result.topics.back().id, limit);
    // Only blank lines and comments get this far; a wholly blank file was already reported as
    // Empty.
    if (result.topics.empty())
        return Failure(HelpFileError::NoTopics);
    return result;
}

std::string DescribeError(const HelpParseResult& result)
{
    const std::string atLine = "в строке " + std::to_string(result.line);
    const std::string topic = "«" + result.detail + "»";
    switch (result.error) {
    case HelpFileError::None: return {};
    case HelpFileError::Empty: return "файл пуст";
    case HelpFileError::TooLarge: return "файл больше 1 МиБ";
    case HelpFileError::Binary: return atLine + " двоичные данные, это не текстовый файл";
    case HelpFileError::InvalidUtf8: return atLine + " текст не в кодировке UTF-8";
    case HelpFileError::TextBeforeFirstTopic: return "ошибка " + atLine + ": текст до первого раздела";
    case HelpFileError::BadTopicLine:
        // An empty detail means the line had no id, and a valid one means the title was missing.
        // An id shortened by Failure can't pass for valid: it was over 80 bytes, and the "…" added
        // to it is no permitted character.
        if (result.detail.empty())
            return "ошибка " + atLine + ": строка раздела должна иметь вид «#topic имя Заголовок»";
        if (IsValidTopicId(result.detail))
            return "ошибка " + atLine + ": у раздела " + topic + " нет заголовка";
        return "ошибка " + atLine + ": неверное имя раздела " + topic
            + " (допустимы латинские буквы, цифры, «_» и «-», не больше 64)";
    case HelpFileError::DuplicateTopic: return "ошибка " + atLine + ": раздел " + topic + " уже есть";
    case HelpFileError::EmptyTopic: return "ошибка " + atLine + ": в разделе " + topic + " нет текста";
    case HelpFileError::TopicTooLarge:
        return "ошибка " + atLine + ": раздел " + topic + " длиннее 16 КиБ";
    case HelpFileError::TopicOverLimit:
        return "ошибка " + atLine + ": в разделе " + topic + " " + DescribeLimit(result.limit);
    case HelpFileError::NoTopics: return "в файле нет ни одного раздела";
    }
    return "неизвестная ошибка";
}

} // namespace vcl::help
