#include "vcl/HelpDocument.h"

#include "vcl/Utf8.h"

#include <md4c.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vcl::help {

namespace {

// CommonMark with the GitHub extensions the help format names; HTML is
// text. Bare addresses stay text: md4c before 0.5.1 (Debian 12 has 0.4.8)
// could corrupt its memory reading them as links, and such a link would
// lead nowhere anyway. An address in angle brackets is a link.
constexpr unsigned kFlags = MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;

void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

// The named references help text has use for. The windows' own tables
// differ (the desktop's knows fewer), so every reference is decoded here
// and a name not in this list stays text as it was written.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 40> kEntities{{
    {"amp", '&'},       {"lt", '<'},         {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},     {"shy", 0xAD},       {"copy", 0xA9},     {"reg", 0xAE},     {"trade", 0x2122},
    {"deg", 0xB0},      {"plusmn", 0xB1},    {"times", 0xD7},    {"divide", 0xF7},  {"middot", 0xB7},
    {"laquo", 0xAB},    {"raquo", 0xBB},     {"ndash", 0x2013},  {"mdash", 0x2014}, {"hellip", 0x2026},
    {"minus", 0x2212},  {"le", 0x2264},      {"ge", 0x2265},     {"ne", 0x2260},    {"asymp", 0x2248},
    {"infin", 0x221E},  {"larr", 0x2190},    {"rarr", 0x2192},   {"uarr", 0x2191},  {"darr", 0x2193},
    {"perp", 0x22A5},   {"par", 0x2225},     {"alpha", 0x3B1},   {"beta", 0x3B2},   {"pi", 0x3C0},
    {"omega", 0x3C9},   {"micro", 0xB5},     {"sup2", 0xB2},     {"sup3", 0xB3},    {"sect", 0xA7},
}};

// A character reference as text: a number that names no character, or one
// a text may not hold (NUL, a control, a surrogate), is U+FFFD.
void AppendEntity(std::string& out, std::string_view entity)
{
    const std::string_view name = entity.substr(1, entity.size() - 2); // without '&' and ';'
    if (name.starts_with('#')) {
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        std::uint32_t value = 0;
        for (const char c : name.substr(hex ? 2 : 1)) {
            const std::uint32_t digit = c >= '0' && c <= '9' ? static_cast<std::uint32_t>(c - '0')
                : c >= 'a' && c <= 'f'                       ? static_cast<std::uint32_t>(c - 'a' + 10)
                                                             : static_cast<std::uint32_t>(c - 'A' + 10);
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
        }
        const bool control = (value < 0x20 && value != '\t' && value != '\n') || (value >= 0x7F && value < 0xA0);
        if (value == 0 || value >= 0x110000 || (value >= 0xD800 && value < 0xE000) || control)
            value = 0xFFFD;
        std::string text;
        AppendUtf8(text, static_cast<char32_t>(value));
        AppendEscaped(out, text);
        return;
    }
    for (const auto& [known, value] : kEntities)
        if (known == name) {
            std::string text;
            AppendUtf8(text, static_cast<char32_t>(value));
            AppendEscaped(out, text);
            return;
        }
    AppendEscaped(out, entity);
}

// An attribute as the author wrote it, backslash escapes undone.
// The blocks that hold other blocks and so take a level of nesting.
bool Nests(MD_BLOCKTYPE type)
{
    return type == MD_BLOCK_QUOTE || type == MD_BLOCK_LI || type == MD_BLOCK_TABLE;
}

// The tag of a span that is only a tag, the same opening and closing.
const char* SpanTag(MD_SPANTYPE type)
{
    switch (type) {
    case MD_SPAN_EM: return "em";
    case MD_SPAN_STRONG: return "strong";
    case MD_SPAN_CODE: return "code";
    case MD_SPAN_DEL: return "s";
    default: return nullptr;
    }
}

std::string AttributeText(const MD_ATTRIBUTE& attribute)
{
    return std::string(attribute.text, attribute.size);
}

class Renderer {
public:
    Renderer(std::string_view markdown, const LinkRule& leads, bool countOnly)
        : markdown_(markdown), leads_(leads), write_(!countOnly)
    {
    }

    TopicDocument Run(std::string_view title, std::string_view notice = {})
    {
        if (write_) {
            result_.html.reserve(markdown_.size() * 2 + notice.size() + 64);
            result_.html += "<h1>";
            AppendEscaped(result_.html, title);
            result_.html += "</h1>";
            if (!notice.empty()) {
                result_.html += "<p><em>";
                AppendEscaped(result_.html, notice);
                result_.html += "</em></p>";
            }
        }
        MD_PARSER parser{};
        parser.abi_version = 0;
        parser.flags = kFlags;
        parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->EnterBlock(type, detail);
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->LeaveBlock(type, detail);
        };
        parser.enter_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->EnterSpan(type, detail);
        };
        parser.leave_span = [](MD_SPANTYPE type, void* detail, void* self) {
            return static_cast<Renderer*>(self)->LeaveSpan(type, detail);
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
            return static_cast<Renderer*>(self)->Text(type, text, size);
        };
        const int status = md_parse(markdown_.data(), static_cast<MD_SIZE>(markdown_.size()), &parser, this);
        if (result_.over == TopicLimit::None && status != 0)
            Refuse(TopicLimit::Unreadable);
        if (result_.over != TopicLimit::None) {
            if (result_.line == 0 && bisect_)
                result_.line = FirstLineOver();
            result_.html.clear();
        }
        result_.depth = deepest_;
        return std::move(result_);
    }

private:
    // What a callback returns to end md_parse: negative, since md4c 0.4.8
    // lets a positive value through inside tables and goes on.
    static constexpr int kStop = -1;

    // Once refused: the refused element is left with no text in it, and the
    // line is to be found another way.
    int Within(int change)
    {
        refusedOpen_ += change;
        return refusedOpen_ <= 0 || result_.line != 0 ? kStop : 0;
    }

    bool Refused() const { return result_.over != TopicLimit::None; }

    // The element being opened passes `limit`: from here on nothing is
    // written or counted, and md4c is stopped as soon as the line is known.
    void Refuse(TopicLimit limit)
    {
        result_.over = limit;
        write_ = false;
        refusedOpen_ = 1;
    }

    // md4c says where things are only through the text it hands over: its
    // pointers into the topic. A limit is passed as an element opens; the
    // first text inside that element stands on its line. An element with no
    // text in it (an empty quote, an empty list item) is found otherwise:
    // the line is the first whose end, the text cut there, passes the limit.
    std::size_t FirstLineOver() const
    {
        std::vector<std::size_t> ends; // offset past each line
        for (std::size_t at = 0; at < markdown_.size();) {
            const std::size_t newline = markdown_.find('\n', at);
            at = newline == std::string_view::npos ? markdown_.size() : newline + 1;
            ends.push_back(at);
        }
        std::size_t low = 1, high = ends.size(); // the whole text passes it
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            Renderer prefix(markdown_.substr(0, ends[middle - 1]), leads_, true);
            prefix.bisect_ = false;
            if (prefix.Run({}).ok())
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Counts one element and, for a container, one level; false once over a limit.
    bool Open(bool level)
    {
        if (++result_.elements > kMaxTopicElements) {
            Refuse(TopicLimit::Elements);
            return false;
        }
        if (level) {
            ++depth_;
            deepest_ = std::max(deepest_, depth_);
            if (depth_ > kMaxTopicNesting) {
                Refuse(TopicLimit::Nesting);
                return false;
            }
        }
        return true;
    }

    void Put(std::string_view html)
    {
        if (write_)
            result_.html += html;
    }

    int EnterBlock(MD_BLOCKTYPE type, void* detail)
    {
        if (Refused())
            return Within(+1);
        if (type == MD_BLOCK_DOC)
            return 0;
        if (type == MD_BLOCK_TABLE) {
            const auto* table = static_cast<const MD_BLOCK_TABLE_DETAIL*>(detail);
            if (table->col_count > kMaxTableColumns) {
                Refuse(TopicLimit::Columns);
                return 0;
            }
            result_.cells += std::size_t{table->col_count} * (table->head_row_count + table->body_row_count);
            if (result_.cells > kMaxTopicCells) {
                Refuse(TopicLimit::Cells);
                return 0;
            }
        }
        if (!Open(Nests(type)))
            return 0;
        switch (type) {
        case MD_BLOCK_QUOTE: Put("<blockquote>"); break;
        case MD_BLOCK_UL: Put("<ul>"); break;
        case MD_BLOCK_OL: {
            const unsigned start = static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start;
            Put(start == 1 ? std::string("<ol>") : "<ol start=\"" + std::to_string(start) + "\">");
            break;
        }
        case MD_BLOCK_LI: {
            const auto* item = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
            // The class both windows know a task list item by.
            Put(!item->is_task ? "<li>" : item->task_mark == ' ' ? "<li class=\"unchecked\">" : "<li class=\"checked\">");
            break;
        }
        case MD_BLOCK_HR: Put("<hr>"); break;
        case MD_BLOCK_H:
            Put("<h" + std::to_string(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level) + ">");
            break;
        case MD_BLOCK_CODE: Put("<pre><code>"); break;
        case MD_BLOCK_HTML: Put("<p>"); break; // never with MD_FLAG_NOHTML; text if it were
        case MD_BLOCK_P: Put("<p>"); break;
        case MD_BLOCK_TABLE: Put("<table>"); break;
        case MD_BLOCK_THEAD: Put("<thead>"); break;
        case MD_BLOCK_TBODY: Put("<tbody>"); break;
        case MD_BLOCK_TR: Put("<tr>"); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            const MD_ALIGN align = static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align;
            std::string tag = type == MD_BLOCK_TH ? "<th" : "<td";
            if (align == MD_ALIGN_LEFT) tag += " align=\"left\"";
            else if (align == MD_ALIGN_CENTER) tag += " align=\"center\"";
            else if (align == MD_ALIGN_RIGHT) tag += " align=\"right\"";
            Put(tag + ">");
            break;
        }
        default: break;
        }
        return 0;
    }

    int LeaveBlock(MD_BLOCKTYPE type, void* detail)
    {
        if (Refused())
            return Within(-1);
        if (type == MD_BLOCK_DOC)
            return 0;
        if (Nests(type))
            --depth_;
        switch (type) {
        case MD_BLOCK_QUOTE: Put("</blockquote>"); break;
        case MD_BLOCK_UL: Put("</ul>"); break;
        case MD_BLOCK_OL: Put("</ol>"); break;
        case MD_BLOCK_LI: Put("</li>"); break;
        case MD_BLOCK_H:
            Put("</h" + std::to_string(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level) + ">");
            break;
        case MD_BLOCK_CODE: Put("</code></pre>"); break;
        case MD_BLOCK_HTML:
        case MD_BLOCK_P: Put("</p>"); break;
        case MD_BLOCK_TABLE: Put("</table>"); break;
        case MD_BLOCK_THEAD: Put("</thead>"); break;
        case MD_BLOCK_TBODY: Put("</tbody>"); break;
        case MD_BLOCK_TR: Put("</tr>"); break;
        case MD_BLOCK_TH: Put("</th>"); break;
        case MD_BLOCK_TD: Put("</td>"); break;
        default: break;
        }
        return 0;
    }

    int EnterSpan(MD_SPANTYPE type, void* detail)
    {
        if (Refused())
            return Within(+1);
        if (!Open(true))
            return 0;
        if (const char* tag = SpanTag(type)) {
            Put("<" + std::string(tag) + ">");
            return 0;
        }
        switch (type) {
        case MD_SPAN_A: {
            // A link in a link would be taken apart by a browser's HTML
            // reader and kept by the desktop's: the inner one is its text.
            if (++linkDepth_ > 1)
                break;
            const std::string destination = AttributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href);
            if (leads_ && leads_(destination)) {
                Put("<a href=\"");
                if (write_)
                    AppendEscaped(result_.html, destination);
                Put("\">");
            } else {
                Put("<a class=\"kv-help-deadlink\">");
            }
            break;
        }
        // An image is never loaded: what stands in its place is its text.
        default: break;
        }
        return 0;
    }

    int LeaveSpan(MD_SPANTYPE type, void*)
    {
        if (Refused())
            return Within(-1);
        --depth_;
        if (const char* tag = SpanTag(type))
            Put("</" + std::string(tag) + ">");
        else if (type == MD_SPAN_A && linkDepth_-- == 1)
            Put("</a>");
        return 0;
    }

    int Text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size)
    {
        // Line breaks and NULs come as md4c's own strings; all other text
        // points into the topic.
        const bool inTopic = text >= markdown_.data() && text + size <= markdown_.data() + markdown_.size();
        if (Refused()) {
            if (inTopic && result_.line == 0)
                result_.line = 1 + static_cast<std::size_t>(std::count(markdown_.data(), text, '\n'));
            return inTopic ? kStop : 0;
        }
        const std::string_view piece(text, size);
        switch (type) {
        case MD_TEXT_BR:
            if (!Open(false))
                return kStop; // a break holds no text: its line is found by cutting

            Put("<br>");
            break;
        case MD_TEXT_SOFTBR: Put("\n"); break;
        case MD_TEXT_NULLCHAR: Put("\xEF\xBF\xBD"); break;
        case MD_TEXT_ENTITY:
            if (write_)
                AppendEntity(result_.html, piece);
            break;
        default:
            if (write_)
                AppendEscaped(result_.html, piece);
        }
        return 0;
    }

    std::string_view markdown_;
    const LinkRule& leads_;
    bool write_;
    TopicDocument result_;
    std::size_t depth_ = 0;
    std::size_t deepest_ = 0;
    std::size_t linkDepth_ = 0;
    int refusedOpen_ = 0; // elements open inside the refused one, itself included
    bool bisect_ = true;
};

} // namespace

TopicDocument RenderTopic(std::string_view title, std::string_view markdown, const LinkRule& leads, bool countOnly,
                          std::string_view notice)
{
    return Renderer(markdown, leads, countOnly).Run(title, notice);
}

std::string DescribeLimit(TopicLimit limit)
{
    switch (limit) {
    case TopicLimit::None: return {};
    case TopicLimit::Nesting:
        return "больше " + std::to_string(kMaxTopicNesting)
            + " уровней вложенности (цитат, списков, таблиц, выделений и ссылок друг в друге)";
    case TopicLimit::Columns: return "таблица шире " + std::to_string(kMaxTableColumns) + " столбцов";
    case TopicLimit::Cells:
        return "больше " + std::to_string(kMaxTopicCells) + " ячеек таблиц (считая пустые ячейки коротких строк)";
    case TopicLimit::Elements:
        return "больше " + std::to_string(kMaxTopicElements)
            + " элементов (абзацев, пунктов, ячеек, выделений, ссылок и разрывов строк)";
    case TopicLimit::Unreadable: return "текст не удалось разобрать";
    }
    return {};
}

} // namespace vcl::help
