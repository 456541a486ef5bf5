#pragma once
// A help topic's Markdown made into the one document both help windows show
// (format: help/FORMAT.md). md4c reads the Markdown; what it reads is written
// out here as HTML of a few tags, every text escaped, no raw HTML, no
// address but "#id" of a link that leads somewhere. As it goes it counts
// what a window will have to build, and a topic over a limit yields no
// document but the limit and the line it was passed on.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vcl::help {

/// The deepest nesting of a topic: block quotes, list items, tables and
/// spans (emphasis, strikethrough, code, links) one inside another. The
/// program's help goes 2 deep (bold text in a list item).
inline constexpr std::size_t kMaxTopicNesting = 16;

/// The most columns of one table: a row holds every column of its table,
/// however few cells its line writes out. A help window 640 pixels wide
/// shows 64 columns at 10 pixels each, which no reader reads.
inline constexpr std::size_t kMaxTableColumns = 64;

/// The most table cells of one topic, all its tables together, header cells
/// included (the program's help has 66). A window lays a table out as a
/// whole, the desktop's at some 40 µs a cell: 1 024 cells show in 40 ms,
/// twice as many came near 100 ms on a busy machine.
inline constexpr std::size_t kMaxTopicCells = 1024;

/// The most elements of one topic: every block, span, cell and line break
/// a window builds (the program's help has 112). The densest a topic of
/// kMaxTopicSize can be is 8 192 (empty list items, "-" a line); a list of
/// 4 096 items took a browser 85 ms to sanitize and lay out on a busy
/// machine, 2 048 take half that.
inline constexpr std::size_t kMaxTopicElements = 2048;

enum class TopicLimit {
    None,
    Nesting,  // more than kMaxTopicNesting
    Columns,  // a table of more than kMaxTableColumns
    Cells,    // more than kMaxTopicCells
    Elements, // more than kMaxTopicElements
    Unreadable, // md4c gave up (out of memory)
};

struct TopicDocument {
    std::string html;            // empty when over a limit
    TopicLimit over = TopicLimit::None;
    std::size_t line = 0;        // 1-based line of the Markdown where the limit was passed
    std::size_t depth = 0;       // the deepest nesting, the elements and the cells counted
    std::size_t elements = 0;
    std::size_t cells = 0;

    bool ok() const { return over == TopicLimit::None; }
};

/// Whether a link, its destination as the author wrote it, leads somewhere.
using LinkRule = std::function<bool(std::string_view destination)>;

/// The document of a topic: its title as a first-level heading, as plain
/// text, then its Markdown (CommonMark with tables, task lists and
/// strikethrough; HTML in it is text). A link leads somewhere only when
/// `leads` says so; then it is `<a href="...">` with the destination, every
/// other one `<a class="kv-help-deadlink">` with none. With `countOnly` the
/// topic is only measured and no HTML is written. A `notice` (plain text)
/// stands under the title as a paragraph in italics.
TopicDocument RenderTopic(std::string_view title, std::string_view markdown, const LinkRule& leads,
                          bool countOnly = false, std::string_view notice = {});

/// The limit a topic passed, as a phrase of the user's messages, in Russian
/// (e.g. "больше 64 столбцов в таблице").
std::string DescribeLimit(TopicLimit limit);

} // namespace vcl::help
