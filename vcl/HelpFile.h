#pragma once
// The reader of help files (format: help/FORMAT.md). A pure function from
// bytes to topics, so that it can be tested on any input and fuzzed.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::help {

/// A help file larger than this is refused before it is read.
inline constexpr std::size_t kMaxHelpFileSize = std::size_t{1} << 20;

/// The longest topic id (see IsValidTopicId).
inline constexpr std::size_t kMaxTopicIdLength = 64;

/// The longest text of one topic. Qt's Markdown reader takes time that grows
/// with the square of a topic's length: 16 KiB of the worst Markdown (nothing
/// but links or images) shows in about a second, a whole file's worth in
/// minutes.
inline constexpr std::size_t kMaxTopicSize = std::size_t{16} << 10;

/// The most markup signs one topic may hold (see CountMarkupSigns). Every
/// piece of emphasis, code, link, address and list item is a piece of work
/// for the viewer that grows with the length of the text around it: 4 000
/// of them in one paragraph keep a viewer busy for a tenth of a second or
/// more, whether side by side or nested. The program's own longest topic
/// holds 121.
inline constexpr std::size_t kMaxTopicMarkup = 512;

/// The deepest nesting one topic may hold (see MeasureNesting). The page's
/// Markdown reader calls itself once for every level, and a topic of
/// thousands of them overflows its stack: on V8's stack it gives out after
/// 1 600 levels of lists, 1 800 of quotes of lists, 2 000 of quotes or
/// 2 700 of emphasis, and other browsers' stacks may be smaller. The
/// program's own help goes 3 deep (bold text in a list item).
inline constexpr std::size_t kMaxTopicNesting = 16;

struct HelpTopic {
    std::string id;
    std::string title;
    std::string markdown; // the body, without the leading and trailing blank lines
};

enum class HelpFileError {
    None,
    Empty,               // no bytes, or only blank lines
    TooLarge,            // more than kMaxHelpFileSize bytes
    Binary,              // a NUL or another control character
    InvalidUtf8,
    TextBeforeFirstTopic,
    BadTopicLine,        // a topic line without a valid id or without a title
    DuplicateTopic,
    EmptyTopic,          // a topic without text
    TopicTooLarge,       // a topic's text longer than kMaxTopicSize
    TooMuchMarkup,       // a topic with more than kMaxTopicMarkup markup signs
    TooDeeplyNested,     // a topic nested more than kMaxTopicNesting levels deep
    NoTopics,            // only comments
};

struct HelpParseResult {
    HelpFileError error = HelpFileError::None;
    std::size_t line = 0;   // 1-based line of the fault, 0 when it has none
    std::string detail;     // the topic id the fault concerns, if any
    std::vector<HelpTopic> topics; // empty unless error is None

    bool ok() const { return error == HelpFileError::None; }
    /// Ids are case-sensitive; nullptr when the file has no such topic.
    const HelpTopic* Find(std::string_view id) const;
};

HelpParseResult ParseHelpFile(std::string_view bytes);

/// The markup signs of a topic's text: each '*', '_', '~', '`' and '[' that
/// no backslash escapes, each address written out ("://", "www.", '@') and
/// each list item that no '*' starts (a line that begins, after blanks,
/// with '-' or '+', or with a number and '.' or ')', followed by a blank or
/// the line's end). Counted wherever they stand, code included: a sign too
/// many costs a refusal, a sign too few a frozen window.
std::size_t CountMarkupSigns(std::string_view markdown);

struct Nesting {
    std::size_t depth = 0; // levels open at the deepest point
    std::size_t line = 0;  // 1-based line of the text where that depth is first reached; 0 when it is 0
};

/// How deeply a topic's text nests: at each point, the levels open there.
/// Each block quote ('>') and list item a line opens or goes on with is a
/// level; so is each '*' and '_' of an emphasis not yet closed ("**" is
/// two), each strikethrough and each '[' not yet closed. Where Markdown
/// readers may read a text differently, the reading with more levels
/// counts: it never comes out below the nesting a reader builds. With
/// `stopAbove`, it ends at the first line deeper than that.
Nesting MeasureNesting(std::string_view markdown, std::size_t stopAbove = static_cast<std::size_t>(-1));

/// Whether `id` may name a topic: 1 to kMaxTopicIdLength ASCII letters,
/// digits, '_' or '-'.
bool IsValidTopicId(std::string_view id);

/// The reason of a failed parse as a phrase of the user's messages, in
/// Russian, e.g. "ошибка в строке 3: у раздела нет заголовка".
std::string DescribeError(const HelpParseResult& result);

} // namespace vcl::help
