// The document the help windows show, made from a topic's Markdown, and the
// limits it is held to as it is made.
#include "vcl/HelpDocument.h"
#include "vcl/HelpFile.h"

#include "support/HelpLimitCases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace {

using testing::HasSubstr;
using testing::Not;
using vcl::help::HelpFileError;
using vcl::help::kMaxTopicNesting;
using vcl::help::ParseHelpFile;
using vcl::help::RenderTopic;
using vcl::help::TopicLimit;

// Zero repeats give an empty string, and a piece may hold several levels at once: Repeated("> - ",
// 8) opens sixteen.
std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Links to "#A" and "#B" lead somewhere, as if the file had those topics.
bool LeadsToAOrB(std::string_view link) { return link == "#A" || link == "#B"; }

// Uses one fixed title, so what it returns begins with the same h1, which the render test puts
// before its expected text. The check is an EXPECT because the function returns a value. After a
// failure the caller still gets the html and goes on comparing.
std::string Html(std::string_view markdown)
{
    const auto document = RenderTopic("Заголовок", markdown, LeadsToAOrB);
    EXPECT_TRUE(document.ok()) << vcl::help::DescribeLimit(document.over) << " at line " << document.line;
    return document.html;
}

// What each piece of the format becomes; the body's title is a heading of
// its own, as plain text.
struct RenderCase {
    // Also the suffix of the generated test's name, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char* name;
    std::string markdown;
    std::string html; // what follows the title's heading
};

// Without this GoogleTest would describe a failing parameter by the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RenderCase& c) { return out << c.name; }

class HelpDocumentRenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(HelpDocumentRenderTest, WritesTheFormatAsHtmlOfItsOwn)
{
    // The whole document is compared, so stray white space or an extra wrapper around the body
    // fails the case as well.
    EXPECT_EQ(Html(GetParam().markdown), "<h1>Заголовок</h1>" + GetParam().html);
}

// Some cases rest on a rule that is easy to break. In Table the row "| 1 |" is one cell short, and
// the gap becomes an empty cell with its column's alignment. In Entities a reference is decoded
// once and the result escaped again: "&amp;lt;" is the text "&lt;" and is written "&amp;lt;",
// while "&#0;" becomes U+FFFD. EntityInALinkIsNotItsId would lead to "#A" if the entity in the
// destination were decoded, so it has to come out dead. A link around another link stays text and
// the inner one works.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpDocumentRenderTest,
    testing::Values(
        RenderCase{"Paragraphs", "Первый\nабзац.\n\nВторой.\n", "<p>Первый\nабзац.</p><p>Второй.</p>"},
        RenderCase{"Headings", "## Два\n### Три\n", "<h2>Два</h2><h3>Три</h3>"},
        RenderCase{"Emphasis", "**ж** *к* ~~з~~ `к<о>д`\n",
                   "<p><strong>ж</strong> <em>к</em> <s>з</s> <code>к&lt;о&gt;д</code></p>"},
        RenderCase{"Lists", "- a\n- b\n\n3. c\n", "<ul><li>a</li><li>b</li></ul><ol start=\"3\"><li>c</li></ol>"},
        RenderCase{"TaskList", "- [ ] open\n- [x] done\n- plain\n",
                   "<ul><li class=\"unchecked\">open</li><li class=\"checked\">done</li><li>plain</li></ul>"},
        RenderCase{"Table", "| a | b |\n|:--|--:|\n| 1 |\n",
                   "<table><thead><tr><th align=\"left\">a</th><th align=\"right\">b</th></tr></thead>"
                   "<tbody><tr><td align=\"left\">1</td><td align=\"right\"></td></tr></tbody></table>"},
        RenderCase{"Quote", "> цитата\n", "<blockquote><p>цитата</p></blockquote>"},
        RenderCase{"FencedCode", "```\n<b>&amp;\n```\n", "<pre><code>&lt;b&gt;&amp;amp;\n</code></pre>"},
        RenderCase{"Rule", "***\n", "<hr>"},
        RenderCase{"HardBreak", "a\\\nb\n", "<p>a<br>b</p>"},
        RenderCase{"LiveLink", "[к A](#A)\n", "<p><a href=\"#A\">к A</a></p>"},
        RenderCase{"LinkToAMissingTopic", "[к C](#C)\n", "<p><a class=\"kv-help-deadlink\">к C</a></p>"},
        RenderCase{"WebLink", "[сайт](https://example.org/), <https://example.org/a> и www.example.org\n",
                   "<p><a class=\"kv-help-deadlink\">сайт</a>, <a class=\"kv-help-deadlink\">https://example.org/a</a> и "
                   "www.example.org</p>"},
        RenderCase{"Entities", "&copy; &#65; &#x3b1; &#0; &unknown; &amp;lt;\n",
                   "<p>\xC2\xA9 A \xCE\xB1 \xEF\xBF\xBD &amp;unknown; &amp;lt;</p>"},
        RenderCase{"EntityInALinkIsNotItsId", "[x](#&#65;)\n", "<p><a class=\"kv-help-deadlink\">x</a></p>"},
        RenderCase{"ImageIsItsText", "![рисунок](/etc/passwd)\n", "<p>рисунок</p>"},
        RenderCase{"LinkInALinkIsText", "[a [b](#B)](#A)\n", "<p>[a <a href=\"#B\">b</a>](#A)</p>"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a hostile topic holds never reaches a window as markup: no tag but
// the document's own, no attribute an author wrote, no address but "#id".
struct HostileCase {
    const char* name;
    std::string markdown;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.name; }

// Kept apart from the render cases because it pins no exact html: a case passes with whatever
// output stays within the permitted tags.
class HelpDocumentHostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HelpDocumentHostileTest, IsShownInert)
{
    // Html also expects the rendering to succeed, so a hostile topic has to be shown as harmless
    // text and not refused.
    const std::string html = Html(GetParam().markdown);
    // The names are searched without a closing bracket, so a tag with attributes is found too.
    // Escaped text such as "&lt;script" does not match and is allowed.
    for (const char* markup : {"<script", "<img", "<iframe", "<style", "<svg", "<input", "<form", "<div"})
        EXPECT_THAT(html, Not(HasSubstr(markup))) << html;
    // Every attribute is one of the document's own.
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        // Text has its "<" written as "&lt;", so each raw "<" must open a tag of the document. The
        // piece runs up to and including the next ">".
        const std::string tag = html.substr(at, html.find('>', at) - at + 1);
        // MatchesRegex must match the whole tag, so one attribute too many fails it. An href may
        // only be "#A" or "#B", the two links LeadsToAOrB accepts. A new tag or class in the
        // rendering needs its alternative here.
        EXPECT_THAT(tag, testing::MatchesRegex(
                             "</?(h[1-6]|p|em|strong|s|code|pre|ul|ol|blockquote|hr|br|table|thead|tbody|tr)>|"
                             "<ol start=\"[0-9]+\">|<li( class=\"(un)?checked\")?>|</li>|<t[hd]( align=\"[a-z]+\")?>|"
                             "</t[hd]>|<a href=\"#[AB]\">|<a class=\"kv-help-deadlink\">|</a>"))
            << html;
    }
}

// Each case tries another way in: raw tags, event handlers, link schemes, reference definitions,
// images and entities. QuoteInADestination begins like the live link "#A", but LeadsToAOrB
// compares the whole destination, so it must not become an href. EntityMadeTag decodes to angle
// brackets, which have to be escaped again on the way out.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpDocumentHostileTest,
    testing::Values(
        HostileCase{"Script", "<script>alert(1)</script>\n"},
        HostileCase{"ScriptInText", "Текст <script>alert(1)</script> текст.\n"},
        HostileCase{"EventHandler", "<img src=x onerror=alert(1)>\n\n<b onclick=\"alert(1)\">жирный</b>\n"},
        HostileCase{"JavascriptLink", "[нажми](javascript:alert(1)) и <javascript:alert(1)>\n"},
        HostileCase{"DataLink", "[нажми](data:text/html,<script>alert(1)</script>)\n"},
        HostileCase{"QuoteInADestination", "[x](#A\"onclick=\"alert(1))\n"},
        HostileCase{"ReferenceLink", "[x][r]\n\n[r]: javascript:alert(1) \"t\"\n"},
        HostileCase{"RawHtmlBlock", "<div>\n<iframe src=\"https://example.org\"></iframe>\n</div>\n"},
        HostileCase{"StyleAndSvg", "<style>*{display:none}</style><svg onload=alert(1)>\n"},
        HostileCase{"Image", "![x](https://example.org/t.png \"t\") ![y](data:image/png;base64,AAAA)\n"},
        HostileCase{"TaskBoxAsHtml", "- <input type=checkbox checked> x\n"},
        HostileCase{"EntityMadeTag", "&lt;script&gt;alert(1)&lt;/script&gt; &#60;img src=x&#62;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpDocumentTest, CountOnlyMeasuresAsTheDocumentIsMade)
{
    // One topic with a list, bold text, a link and a table, so that the elements, the depth and
    // the cells all have something to count.
    const std::string markdown = "- **a** [b](#A)\n\n| x | y |\n|---|---|\n| 1 | 2 |\n";
    const auto made = RenderTopic("T", markdown, LeadsToAOrB);
    // The last argument asks for counting only. No link test is passed here, while the full
    // rendering has one, so the equal counts also show that a link counts the same whether or not
    // it leads somewhere.
    const auto counted = RenderTopic("T", markdown, {}, true);
    EXPECT_TRUE(counted.html.empty());
    EXPECT_EQ(counted.elements, made.elements);
    EXPECT_EQ(counted.depth, made.depth);
    // Two header cells and two body cells; the delimiter row between them adds none.
    EXPECT_EQ(counted.cells, 4u);
    EXPECT_EQ(made.depth, 2u); // bold text, or a link, in a list item
}

// Each kind of nesting, built `levels` deep: accepted at the limit and
// refused one level deeper, at the line that goes too deep.
struct NestingCase {
    const char* name;
    // The text must hold "внутри" at every depth, because the test looks for that word in the
    // rendered document.
    std::function<std::string(std::size_t levels)> body;
    // The line of the body that first holds the deepest level.
    std::function<std::size_t(std::size_t levels)> deepestLine = [](std::size_t) { return std::size_t{1}; };
};

std::ostream& operator<<(std::ostream& out, const NestingCase& nesting) { return out << nesting.name; }

class HelpNestingTest : public testing::TestWithParam<NestingCase> {};

// The topic starts on line 5, its text on line 7.
std::string FileWithNestedTopic(const std::string& body)
{
    return "; справка\n#topic A Первый\nТекст.\n\n#topic Deep Глубокий\n\n" + body + "\n";
}

TEST_P(HelpNestingTest, IsAcceptedAtTheLimitAndRefusedOneLevelDeeper)
{
    // The parser itself enforces the nesting limit, so a topic that is too deep is refused before
    // a window asks for its document.
    const auto atLimit = ParseHelpFile(FileWithNestedTopic(GetParam().body(kMaxTopicNesting)));
    ASSERT_TRUE(atLimit.ok()) << vcl::help::DescribeError(atLimit);
    const auto document = RenderTopic("Глубокий", atLimit.Find("Deep")->markdown, {});
    // Equality, not "at most", proves that the case's body really builds the number of levels
    // asked for. Without it a body that came out too shallow would pass as accepted.
    EXPECT_EQ(document.depth, kMaxTopicNesting);
    EXPECT_THAT(document.html, HasSubstr("внутри"));

    const auto deeper = ParseHelpFile(FileWithNestedTopic(GetParam().body(kMaxTopicNesting + 1)));
    ASSERT_EQ(deeper.error, HelpFileError::TopicOverLimit);
    EXPECT_EQ(deeper.limit, TopicLimit::Nesting);
    const std::size_t line = 6 + GetParam().deepestLine(kMaxTopicNesting + 1);
    EXPECT_EQ(deeper.line, line);
    EXPECT_EQ(deeper.detail, "Deep");
    // The limit is spelt out as 16 in this text, so a change of kMaxTopicNesting has to be made
    // here too.
    EXPECT_EQ(vcl::help::DescribeError(deeper),
              "ошибка в строке " + std::to_string(line)
                  + ": в разделе «Deep» больше 16 уровней вложенности (цитат, списков, таблиц, выделений и ссылок "
                    "друг в друге)");
}

// Each item is indented by two spaces more than its parent, the width of "- ", which makes it a
// child and not a sibling. Three levels give items indented by 0, 2 and 4 spaces, the last with
// the text "внутри". At least one level is needed, as levels - 1 would wrap around at zero.
std::string IndentedList(std::size_t levels)
{
    std::string text;
    for (std::size_t level = 0; level + 1 < levels; ++level)
        text += std::string(2 * level, ' ') + "- пункт\n";
    return text + std::string(2 * (levels - 1), ' ') + "- внутри\n";
}

// `levels` emphases one in another, '*' and '_' in turn, each opened and
// closed next to a letter as real text would.
std::string NestedEmphasis(std::size_t levels, const std::string& inside = "внутри")
{
    // Closing signs are put in at the front, so they come in the reverse order of the opening
    // ones. Two levels give "*а _а внутри а_ а*". With one sign throughout, an inner mark could
    // pair with the wrong neighbour.
    std::string open, close;
    for (std::size_t level = 0; level < levels; ++level) {
        const std::string sign = level % 2 ? "_" : "*";
        open += sign + "а ";
        close.insert(0, " а" + sign);
    }
    return "Текст " + open + inside + close + ".";
}

// Every builder must yield exactly n levels when mixing kinds. ListsInQuotes takes n / 2 pairs of
// quote and list and one more quote if n is odd: 17 is 8 pairs and 1 quote. LinkInEmphasis spends
// one level on the link, CodeInAListItem one on the code, and EmphasisInQuotes four on the
// emphases. The third member is given where the deepest level is not on the body's first line.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpNestingTest,
    testing::Values(
        NestingCase{"Quotes", [](std::size_t n) { return std::string(n, '>') + " внутри"; }},
        NestingCase{"SpacedQuotes", [](std::size_t n) { return "Текст.\n\n" + Repeated("> ", n) + "внутри"; },
                    [](std::size_t) { return std::size_t{3}; }},
        // No text after the deepest point: the line is the first after the last text.
        NestingCase{"QuoteMarkersOnly", [](std::size_t n) { return "> внутри\n\n" + std::string(n, '>'); },
                    [](std::size_t) { return std::size_t{3}; }},
        NestingCase{"ListsOnOneLine", [](std::size_t n) { return Repeated("- ", n) + "внутри"; }},
        NestingCase{"OrderedListsOnOneLine", [](std::size_t n) { return Repeated("1. ", n) + "внутри"; }},
        NestingCase{"IndentedList", IndentedList, [](std::size_t n) { return n; }},
        NestingCase{"ListsInQuotes",
                    [](std::size_t n) { return Repeated("> - ", n / 2) + (n % 2 ? "> внутри" : "внутри"); }},
        NestingCase{"Emphasis", [](std::size_t n) { return NestedEmphasis(n); }},
        NestingCase{"EmphasisOverTwoLines",
                    [](std::size_t n) { return "Текст.\n" + NestedEmphasis(n, "внутри\nна двух строках"); },
                    [](std::size_t) { return std::size_t{2}; }},
        NestingCase{"LinkInEmphasis", [](std::size_t n) { return NestedEmphasis(n - 1, "[внутри](#A)"); }},
        NestingCase{"EmphasisInQuotes", [](std::size_t n) { return Repeated("> ", n - 4) + NestedEmphasis(4); }},
        NestingCase{"CodeInAListItem",
                    [](std::size_t n) { return "Текст.\n\n" + Repeated("- ", n - 1) + "`внутри`"; },
                    [](std::size_t) { return std::size_t{3}; }},
        NestingCase{"TableInQuotes",
                    [](std::size_t n) {
                        // The table and the bold text in its cell are the last two levels, so n -
                        // 2 quotes go around them. The prefix is repeated on each row to keep the
                        // whole table inside the quotes.
                        const std::string quote = Repeated("> ", n - 2);
                        return "Текст.\n\n" + quote + "| a |\n" + quote + "|---|\n" + quote + "| **внутри** |";
                    },
                    [](std::size_t) { return std::size_t{5}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Text that real help is made of stays shallow.
struct ShallowCase {
    const char* name;
    std::string markdown;
    // Paragraphs and fenced code blocks add nothing; a list counts once together with its item,
    // and a table once together with its rows and cells.
    std::size_t depth;
};

std::ostream& operator<<(std::ostream& out, const ShallowCase& shallow) { return out << shallow.name; }

class ShallowTextTest : public testing::TestWithParam<ShallowCase> {};

TEST_P(ShallowTextTest, IsAsDeepAsItNests)
{
    // Links are not tested and no html is made; the depth alone is compared.
    EXPECT_EQ(RenderTopic("T", GetParam().markdown, {}, true).depth, GetParam().depth);
}

// Depth is the longest chain, not the number of marks: forty pairs of emphasis side by side are 1,
// and thirty siblings in a nested list are 2. Markup inside a fence is plain text. Of the forty
// brackets in Brackets only the innermost becomes a link. In the last case "2)" cannot interrupt a
// paragraph, since only a list starting at 1 may, so the line continues the quoted text and the
// depth stays 15.
INSTANTIATE_TEST_SUITE_P(
    Table, ShallowTextTest,
    testing::Values(
        ShallowCase{"PlainText", "Текст без разметки.\nИ вторая строка.\n", 0},
        ShallowCase{"SideBySideEmphasis", Repeated("**жирный** и *курсив*, ", 40) + "\n", 1},
        ShallowCase{"CodeInBold", "**Нажмите `F1`**, затем **`Esc`**.\n", 2},
        ShallowCase{"SiblingsOfANestedList", "- a\n" + Repeated("  - b\n", 30), 2},
        ShallowCase{"TableWithBoldCells",
                    "| α | что видно |\n|---|---|\n" + Repeated("| 0° | по **прямой** вверх |\n", 20), 2},
        ShallowCase{"FencedCode", "```\n" + Repeated("int *p = *q; a_b[i] = `c`;\n", 20) + "> - - ^ y\n```\n", 0},
        ShallowCase{"Brackets", Repeated("[", 40) + "ссылка" + Repeated("](#A)", 40), 1},
        ShallowCase{"LazyLineAfterAQuote", std::string(15, '>') + " цитата\n2) не пункт\n", 15}),
    [](const auto& info) { return std::string(info.param.name); });

// The tables and the topics the limits are about, with the issue's own
// freezing tables: refused with the limit and the line, or accepted, and
// never more work than the limit.
class HelpLimitTest : public testing::TestWithParam<help_samples::LimitCase> {};

TEST_P(HelpLimitTest, IsRefusedAtItsLineOrAccepted)
{
    const help_samples::LimitCase& c = GetParam();
    const auto file = ParseHelpFile(c.file);
    // An empty limit marks a topic that must be accepted. So must a table of more than 128 columns
    // when WideTablesAreTables() says that it is not read as a table, since its cells are then
    // only text.
    if (c.limit.empty() || (c.tableOver128Columns && !help_samples::WideTablesAreTables())) {
        ASSERT_TRUE(file.ok()) << vcl::help::DescribeError(file);
        // An accepted topic is also rendered in full, to show that the parser's verdict and the
        // rendering agree on the limits.
        const auto document = RenderTopic("T", file.Find("F1")->markdown, {});
        EXPECT_TRUE(document.ok());
        EXPECT_LE(document.elements, vcl::help::kMaxTopicElements);
        return;
    }
    ASSERT_EQ(file.error, HelpFileError::TopicOverLimit) << vcl::help::DescribeError(file);
    EXPECT_EQ(file.line, c.line);
    // c.limit is the end of the message itself, so the wording of each limit is checked along with
    // the line.
    EXPECT_EQ(vcl::help::DescribeError(file),
              "ошибка в строке " + std::to_string(c.line) + ": в разделе «F1» " + c.limit);
}

INSTANTIATE_TEST_SUITE_P(Table, HelpLimitTest, testing::ValuesIn(help_samples::LimitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
