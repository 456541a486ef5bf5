#pragma once
// The reader of help files (format: help/FORMAT.md). A pure function from
// bytes to topics, so that it can be tested on any input and fuzzed.

#include "vcl/HelpDocument.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::help {

/// A help file larger than this is refused before it is read.
inline constexpr std::size_t kMaxHelpFileSize = std::size_t{1} << 20;

/// The longest topic id (see IsValidTopicId).
inline constexpr std::size_t kMaxTopicIdLength = 64;

/// The longest text of one topic. Longer texts are better split into
/// topics that link to each other, and the limits a topic's document is
/// held to (vcl/HelpDocument.h) are counted on at most this much.
inline constexpr std::size_t kMaxTopicSize = std::size_t{16} << 10;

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
    TopicOverLimit,      // a topic whose document passes a limit (HelpParseResult::limit)
    NoTopics,            // only comments
};

struct HelpParseResult {
    HelpFileError error = HelpFileError::None;
    std::size_t line = 0;   // 1-based line of the fault, 0 when it has none
    std::string detail;     // the topic id the fault concerns, if any
    TopicLimit limit = TopicLimit::None; // the limit a TopicOverLimit topic passes
    std::vector<HelpTopic> topics; // empty unless error is None

    bool ok() const { return error == HelpFileError::None; }
    /// Ids are case-sensitive; nullptr when the file has no such topic.
    const HelpTopic* Find(std::string_view id) const;
};

HelpParseResult ParseHelpFile(std::string_view bytes);

/// Whether `id` may name a topic: 1 to kMaxTopicIdLength ASCII letters,
/// digits, '_' or '-'.
bool IsValidTopicId(std::string_view id);

/// The reason of a failed parse as a phrase of the user's messages, in
/// Russian, e.g. "ошибка в строке 3: у раздела нет заголовка".
std::string DescribeError(const HelpParseResult& result);

} // namespace vcl::help
