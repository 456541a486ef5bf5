// How deeply a topic's Markdown nests (MeasureNesting in HelpFile.h).
//
// The page's Markdown reader calls itself once for every level of block
// quote, list, emphasis and link, so a deep enough topic overflows its stack;
// the measure must therefore never come out below what a reader builds. It
// is no parser: where the readers may differ (what counts as punctuation
// outside ASCII, code spans against raw HTML, where a paragraph ends) it
// takes the reading with more levels. To that end every opened emphasis or
// bracket it is not sure of is "frozen": it keeps counting until the
// paragraph ends, and nothing closes it.
#include "vcl/HelpFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vcl::help {

namespace {

// ---------------------------------------------------------------------------
// Characters as the readers may take them.

enum class Tri { No, Maybe, Yes };

Tri Not(Tri a) { return a == Tri::Yes ? Tri::No : a == Tri::No ? Tri::Yes : Tri::Maybe; }

Tri And(Tri a, Tri b)
{
    if (a == Tri::No || b == Tri::No)
        return Tri::No;
    return a == Tri::Yes && b == Tri::Yes ? Tri::Yes : Tri::Maybe;
}

Tri Or(Tri a, Tri b) { return Not(And(Not(a), Not(b))); }

// What a character may be to one reader or another: CommonMark's Unicode
// whitespace and punctuation, JavaScript's \s, md4c's own tables.
enum Kind : unsigned { kSpace = 1, kPunct = 2, kOther = 4 };

unsigned KindsOf(char32_t c)
{
    if (c < 0x80) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            return kSpace;
        if ((c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~'))
            return kPunct;
        return kOther;
    }
    if (c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000)
        return kSpace;
    if (c == 0x2028 || c == 0x2029 || c == 0xFEFF) // space to JavaScript only
        return kSpace | kOther;
    // Letters and marks of the scripts help is written in: Latin, Greek,
    // Cyrillic (without its thousands sign).
    if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x300 && c <= 0x36F)
        || (c >= 0x391 && c <= 0x3C9) || (c >= 0x400 && c <= 0x4FF && c != 0x482))
        return kOther;
    return kPunct | kOther; // a symbol is punctuation to some readers only
}

Tri Is(unsigned kinds, Kind kind)
{
    if (kinds == kind)
        return Tri::Yes;
    return (kinds & kind) ? Tri::Maybe : Tri::No;
}

Tri IsSpaceOrPunct(unsigned kinds)
{
    if ((kinds & kOther) == 0)
        return Tri::Yes;
    return (kinds & (kSpace | kPunct)) ? Tri::Maybe : Tri::No;
}

constexpr unsigned kAnyKind = kSpace | kPunct | kOther;

// The kinds of the character that starts at `at`, or ends just before it.
unsigned KindsAfter(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return kSpace;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return kAnyKind;
    char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (byte(at + k) & 0x3F);
    return KindsOf(c);
}

unsigned KindsBefore(std::string_view text, std::size_t at)
{
    if (at == 0)
        return kSpace;
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return KindsAfter(text.substr(0, at), start);
}

bool IsAsciiPunct(char c) { return KindsOf(static_cast<unsigned char>(c)) == kPunct; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// Block structure: what a line opens or goes on with before its text.

// "- ", "* ", "+ ", "12. ", "3) ", or the same at the end of the line.
std::size_t ListMarkerLength(std::string_view rest)
{
    std::size_t length = 0;
    if (rest.starts_with('-') || rest.starts_with('+') || rest.starts_with('*')) {
        length = 1;
    } else {
        while (length < rest.size() && length < 10 && IsDigitChar(rest[length]))
            ++length;
        if (length == 0 || length > 9 || length == rest.size() || (rest[length] != '.' && rest[length] != ')'))
            return 0;
        ++length;
    }
    return length == rest.size() || rest[length] == ' ' || rest[length] == '\t' ? length : 0;
}

// "***", "- - -", "___": a rule, not a list item or emphasis.
bool IsThematicBreak(std::string_view rest)
{
    if (rest.empty() || (rest[0] != '-' && rest[0] != '*' && rest[0] != '_'))
        return false;
    std::size_t signs = 0;
    for (const char c : rest) {
        if (c == rest[0])
            ++signs;
        else if (!IsBlankChar(c))
            return false;
    }
    return signs >= 3;
}

std::size_t AdvanceColumn(std::size_t column, char c) { return c == '\t' ? column + 4 - column % 4 : column + 1; }

struct LineStart {
    std::size_t markers = 0;       // '>' and list markers, each a level it opens or goes on with
    std::size_t quotes = 0;
    std::size_t indentLevels = 0;  // the most list items its indentation can go on with
    std::size_t content = 0;       // where the text after the markers starts
    std::size_t contentColumn = 0;
    std::size_t contentIndent = 0; // blanks before the text beyond those a marker takes for itself
};

// A list item's text starts at least two columns right of its parent's, so
// that an indentation of n columns goes on with at most n / 2 of them; the
// blanks after a list marker on the same line only place its own text.
LineStart ScanLineStart(std::string_view line)
{
    LineStart start;
    std::size_t pos = 0, column = 0;
    char last = 0; // 0 at the line's start, '>' after a quote, 'L' after a list marker
    for (;;) {
        const std::size_t blanksFrom = column;
        while (pos < line.size() && IsBlankChar(line[pos]))
            column = AdvanceColumn(column, line[pos++]);
        const std::size_t blanks = column - blanksFrom;
        const std::size_t own = last == '>' ? std::min<std::size_t>(blanks, 1) : last == 'L' ? (blanks <= 4 ? blanks : 1) : 0;
        if (last != 'L')
            start.indentLevels += (blanks - own) / 2;
        const std::string_view rest = line.substr(pos);
        std::size_t marker = 0;
        if (!IsThematicBreak(rest)) {
            if (rest.starts_with('>')) {
                marker = 1;
                ++start.quotes;
            } else {
                marker = ListMarkerLength(rest);
            }
        }
        if (marker == 0) {
            start.content = pos;
            start.contentColumn = column;
            start.contentIndent = blanks - own;
            return start;
        }
        ++start.markers;
        last = rest[0] == '>' ? '>' : 'L';
        pos += marker;
        column += marker;
    }
}

struct Fence {
    char sign = 0;
    std::size_t length = 0;
};

// "```" or "~~~" no more than three blanks in; a backtick fence's info
// string has no backtick.
Fence FenceAt(std::string_view text, std::size_t indent)
{
    if (indent > 3 || text.empty() || (text[0] != '`' && text[0] != '~'))
        return {};
    std::size_t length = 0;
    while (length < text.size() && text[length] == text[0])
        ++length;
    if (length < 3 || (text[0] == '`' && text.find('`', length) != std::string_view::npos))
        return {};
    return {text[0], length};
}

// A line that may start a block of its own, or after which one may start:
// there a paragraph may end, or may not, so what it left open is frozen.
bool MayStartBlock(std::string_view content, std::size_t indent)
{
    if (indent >= 4)
        return true;
    if (content.empty())
        return false;
    const char c = content[0];
    return c == '#' || c == '=' || c == '-' || c == '*' || c == '_' || c == '+' || c == '<' || c == '|' || c == '`'
        || c == '~' || IsDigitChar(c);
}

// The page's reader reads a line that goes on with the paragraph of a
// quote, or of a list item, inside that quote or item, and reads its own
// quotes and list markers there. A line goes on with a quote's paragraph
// unless it starts a quote or a list item "- ", "* ", "+ ", "1. ", "1) ";
// with a list item's, unless it starts an item, a fence, a heading, HTML or
// a rule.
std::string_view AfterUpToThreeSpaces(std::string_view line)
{
    std::size_t pos = 0;
    while (pos < line.size() && pos < 3 && line[pos] == ' ')
        ++pos;
    return line.substr(pos);
}

bool GoesOnWithQuote(std::string_view line)
{
    const std::string_view rest = AfterUpToThreeSpaces(line);
    if (rest.starts_with('>'))
        return false;
    const bool bullet = rest.starts_with('-') || rest.starts_with('*') || rest.starts_with('+');
    const bool first = rest.starts_with("1.") || rest.starts_with("1)");
    return !((bullet && rest.size() > 1 && rest[1] == ' ') || (first && rest.size() > 2 && rest[2] == ' '));
}

bool GoesOnWithListItem(std::string_view line)
{
    const std::string_view rest = AfterUpToThreeSpaces(line);
    if (ListMarkerLength(rest) > 0 || rest.starts_with('#') || rest.starts_with("```") || rest.starts_with("~~~")
        || IsThematicBreak(rest))
        return false;
    return !(rest.starts_with("<!--") || (rest.size() > 1 && rest[0] == '<' && IsLetter(rest[1])
                                          && rest.find('>') != std::string_view::npos));
}

bool MayHoldHtml(std::string_view content)
{
    for (std::size_t at = content.find('<'); at != std::string_view::npos; at = content.find('<', at + 1)) {
        const char next = at + 1 < content.size() ? content[at + 1] : '\n';
        if (IsLetter(next) || next == '/' || next == '!' || next == '?')
            return true;
    }
    return false;
}

// "| --- | :-: |": the row under a table's head.
bool IsTableDelimiterRow(std::string_view content)
{
    bool pipe = false, dash = false;
    for (const char c : content) {
        if (c == '|')
            pipe = true;
        else if (c == '-')
            dash = true;
        else if (c != ':' && !IsBlankChar(c))
            return false;
    }
    return pipe && dash;
}

// ---------------------------------------------------------------------------
// Inline structure: emphasis and brackets still open at a point.

struct Opener {
    char sign;              // '*', '_', '~' or '['
    std::size_t length;     // the delimiters still unmatched
    std::size_t runLength;  // of the whole run, for CommonMark's rule of three
    Tri canClose;
    bool frozen;
    std::size_t region;     // see Regions
    std::size_t Levels() const { return sign == '*' || sign == '_' ? length : 1; }
};

// Stretches the readers may take as literal text or as markup: raw HTML
// and autolinks ("<...>"), addresses written out, code spans. Inside one,
// what opens is counted but only closes inside the same stretch; what closes
// there closes nothing outside it.
std::vector<bool> FindLiteralStretches(std::string_view text)
{
    std::vector<bool> literal(text.size(), false);
    const auto mark = [&](std::size_t from, std::size_t to) {
        std::fill(literal.begin() + static_cast<std::ptrdiff_t>(from),
                  literal.begin() + static_cast<std::ptrdiff_t>(std::min(to, text.size())), true);
    };
    const auto wordEnd = [&](std::size_t from) {
        while (from < text.size() && !IsBlankChar(text[from]) && text[from] != '\n' && text[from] != '<')
            ++from;
        return from;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        if (rest[0] == '<' && rest.size() > 1) {
            if (rest.starts_with("<!--")) {
                const std::size_t end = rest.find("-->", 4);
                mark(at, end == std::string_view::npos ? text.size() : at + end + 3);
            } else if (IsLetter(rest[1]) || rest[1] == '/' || rest[1] == '!' || rest[1] == '?') {
                // The end of a tag whose quoted attribute holds a '>', or of
                // one read without quotes: whichever comes later.
                std::size_t plain = rest.find('>'), quoted = std::string_view::npos;
                char quote = 0;
                for (std::size_t k = 1; k < rest.size(); ++k) {
                    if (quote) {
                        if (rest[k] == quote)
                            quote = 0;
                    } else if (rest[k] == '"' || rest[k] == '\'') {
                        quote = rest[k];
                    } else if (rest[k] == '>') {
                        quoted = k;
                        break;
                    }
                }
                const std::size_t end = std::max(plain == std::string_view::npos ? 0 : plain,
                                                 quoted == std::string_view::npos ? 0 : quoted);
                if (end > 0)
                    mark(at, at + end + 1);
            }
        }
        const auto startsWithCaseless = [&](std::string_view prefix) {
            return rest.size() >= prefix.size()
                && std::equal(prefix.begin(), prefix.end(), rest.begin(), [](char p, char c) {
                       return p == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
                   });
        };
        if (startsWithCaseless("http://") || startsWithCaseless("https://") || startsWithCaseless("ftp://")
            || startsWithCaseless("www."))
            mark(at, wordEnd(at));
        if (rest[0] == '@') {
            std::size_t from = at;
            while (from > 0 && !IsBlankChar(text[from - 1]) && text[from - 1] != '\n')
                --from;
            mark(from, wordEnd(at));
        }
    }
    return literal;
}

struct GroupLine {
    std::size_t number;    // 1-based, in the topic's text
    std::size_t levels;    // of its blocks
    std::size_t textStart; // in the group's text
    bool freeze;           // a paragraph may end before it
};

// Lines between blank lines (and fences): one or more paragraphs, which the
// measure does not tell apart.
struct Group {
    std::string text;
    std::vector<GroupLine> lines;
    bool table = false;
    bool lastMayEndBlock = false;
};

class Measure {
public:
    explicit Measure(std::size_t stopAbove) : stopAbove_(stopAbove) {}

    // Whether the measure is done: a line deeper than stopAbove was found.
    bool Reached(std::size_t levels, std::size_t line)
    {
        if (levels > result_.depth)
            result_ = {levels, line};
        return levels > stopAbove_;
    }

    bool MeasureGroup(const Group& group);

    Nesting Result() const { return result_; }

private:
    bool IsMatchable(std::size_t index, std::size_t region) const
    {
        return index >= frozenBelow_ && !openers_[index].frozen && openers_[index].region == region;
    }
    void Push(Opener opener)
    {
        levels_ += opener.Levels();
        openers_.push_back(opener);
    }
    void DropFrom(std::size_t index)
    {
        for (std::size_t k = index; k < openers_.size(); ++k)
            levels_ -= openers_[k].Levels();
        openers_.resize(index);
        frozenBelow_ = std::min(frozenBelow_, openers_.size());
    }
    void CloseEmphasis(char sign, std::size_t runLength, Tri canOpen, std::size_t region);
    void CloseBracket(std::size_t region);

    std::size_t stopAbove_;
    Nesting result_;
    std::vector<Opener> openers_;
    std::size_t frozenBelow_ = 0; // every opener below this index is frozen
    std::size_t levels_ = 0;      // of all openers
};

// CommonMark's matching of a closing run with the nearest opener of its
// sign, stopping wherever the readers may match otherwise: at a frozen
// opener, across a bracket, where the rule of three or a strikethrough's
// length may rule the pair out.
void Measure::CloseEmphasis(char sign, std::size_t runLength, Tri canOpen, std::size_t region)
{
    std::size_t remaining = runLength;
    bool unsure = false;
    while (remaining > 0 && !unsure) {
        std::size_t k = openers_.size();
        while (k > 0 && openers_[k - 1].sign != sign && openers_[k - 1].sign != '[')
            --k;
        if (k == 0)
            break;
        Opener& opener = openers_[k - 1];
        if (opener.sign == '[' || !IsMatchable(k - 1, region)) {
            unsure = true;
            break;
        }
        if (sign == '~') {
            if (opener.length != remaining || remaining > 2) {
                unsure = true;
                break;
            }
        } else if ((opener.runLength + runLength) % 3 == 0 && (opener.runLength % 3 != 0 || runLength % 3 != 0)
                   && Or(opener.canClose, canOpen) != Tri::No) {
            unsure = true;
            break;
        }
        DropFrom(k);
        const std::size_t used = sign == '~' ? remaining : remaining >= 2 && opener.length >= 2 ? 2 : 1;
        const std::size_t before = opener.Levels();
        opener.length -= used;
        remaining -= used;
        levels_ -= before - (opener.length == 0 ? 0 : opener.Levels());
        if (opener.length == 0) {
            openers_.pop_back();
            frozenBelow_ = std::min(frozenBelow_, openers_.size());
        }
    }
    if (remaining > 0 && canOpen != Tri::No)
        Push({sign, remaining, runLength, Tri::Yes, unsure || canOpen != Tri::Yes, region});
}

// A ']' ends the nearest '['. If that was a link, what it left open inside
// is plain text; if not, it may still close later: frozen either way.
void Measure::CloseBracket(std::size_t region)
{
    std::size_t k = openers_.size();
    while (k > 0 && openers_[k - 1].sign != '[')
        --k;
    if (k == 0 || !IsMatchable(k - 1, region))
        return;
    levels_ -= openers_[k - 1].Levels();
    openers_.erase(openers_.begin() + static_cast<std::ptrdiff_t>(k - 1));
    for (std::size_t i = k - 1; i < openers_.size(); ++i)
        openers_[i].frozen = true;
    frozenBelow_ = std::min(frozenBelow_, openers_.size());
}

bool Measure::MeasureGroup(const Group& group)
{
    const std::string_view text = group.text;
    const std::vector<bool> literal = FindLiteralStretches(text);
    openers_.clear();
    levels_ = 0;
    frozenBelow_ = 0;
    std::size_t blockLevels = 0;
    std::size_t line = 0;       // index into group.lines of the line being read
    std::size_t region = 0;     // 0 outside the stretches, else the stretch's number
    std::size_t stretches = 0;
    std::size_t codeUntil = 0;  // the end of the code span being read
    // An address written out is a link, a level of its own.
    const auto reached = [&]() {
        return Reached(blockLevels + levels_ + (region != 0 ? 1 : 0), group.lines[line].number);
    };
    const auto enterLine = [&](std::size_t index) {
        line = index;
        if (group.lines[line].freeze)
            frozenBelow_ = openers_.size();
        blockLevels = std::max(blockLevels, group.lines[line].levels);
        return reached();
    };
    if (enterLine(0))
        return true;

    // Nothing read at once runs past a line's end, so every line's start is met.
    for (std::size_t at = 0; at < text.size();) {
        if (line + 1 < group.lines.size() && at == group.lines[line + 1].textStart && enterLine(line + 1))
            return true;
        const bool inStretch = literal[at] || at < codeUntil;
        if (inStretch && region == 0) {
            region = ++stretches;
            if (reached())
                return true;
        } else if (!inStretch) {
            region = 0;
        }

        const char c = text[at];
        if (c == '\\' && at + 1 < text.size() && IsAsciiPunct(text[at + 1])) {
            at += 2;
            continue;
        }
        if (c == '|' && group.table) {
            frozenBelow_ = openers_.size(); // a table's cells are read apart
            ++at;
            continue;
        }
        if (c == '`') {
            std::size_t run = 1;
            while (at + run < text.size() && text[at + run] == '`')
                ++run;
            for (std::size_t from = at < codeUntil ? text.size() : at + run; from < text.size();) {
                const std::size_t open = text.find('`', from);
                if (open == std::string_view::npos)
                    break;
                std::size_t closing = 1;
                while (open + closing < text.size() && text[open + closing] == '`')
                    ++closing;
                if (closing == run) {
                    codeUntil = std::max(codeUntil, open + closing);
                    if (region == 0) {
                        region = ++stretches;
                        if (reached())
                            return true;
                    }
                    break;
                }
                from = open + closing;
            }
            at += run;
            continue;
        }
        if (c == '*' || c == '_' || c == '~') {
            std::size_t run = 1;
            while (at + run < text.size() && text[at + run] == c)
                ++run;
            const unsigned before = KindsBefore(text, at), after = KindsAfter(text, at + run);
            const Tri leftFlanking = And(Not(Is(after, kSpace)), Or(Not(Is(after, kPunct)), IsSpaceOrPunct(before)));
            const Tri rightFlanking = And(Not(Is(before, kSpace)), Or(Not(Is(before, kPunct)), IsSpaceOrPunct(after)));
            Tri canOpen = leftFlanking, canClose = rightFlanking;
            if (c == '_') {
                canOpen = And(leftFlanking, Or(Not(rightFlanking), Is(before, kPunct)));
                canClose = And(rightFlanking, Or(Not(leftFlanking), Is(after, kPunct)));
            }
            if (c == '~' && run > 2) {
                canOpen = Tri::No; // no reader takes three tildes for strikethrough
                canClose = Tri::No;
            }
            if (canClose == Tri::Yes)
                CloseEmphasis(c, run, canOpen, region);
            else if (canOpen != Tri::No)
                Push({c, run, run, canClose, canOpen != Tri::Yes || canClose != Tri::No, region});
            at += run;
            if (reached())
                return true;
            continue;
        }
        if (c == '[') {
            Push({'[', 1, 1, Tri::No, false, region});
            ++at;
            if (reached())
                return true;
            continue;
        }
        if (c == ']')
            CloseBracket(region);
        ++at;
    }
    return false;
}

} // namespace

Nesting MeasureNesting(std::string_view markdown, std::size_t stopAbove)
{
    Measure measure(stopAbove);
    Group group;
    std::size_t blockLimit = 0; // the deepest a line has gone: what a later one can go on with
    Fence fence;
    std::size_t fenceQuotes = 0, fenceColumn = 0, fenceLevels = 0;
    // The levels under which a line may yet be read by going on with the
    // paragraph of a quote or a list item (see GoesOnWithQuote).
    std::size_t quoteCarry = 0, listCarry = 0;

    const auto flush = [&]() {
        if (group.table)
            for (GroupLine& groupLine : group.lines)
                groupLine.freeze = true;
        const bool done = !group.lines.empty() && measure.MeasureGroup(group);
        group = Group{};
        return done;
    };

    std::size_t number = 0;
    for (std::size_t start = 0; start < markdown.size();) {
        const std::size_t end = std::min(markdown.find('\n', start), markdown.size());
        const std::string_view line = markdown.substr(start, end - start);
        start = end + 1;
        ++number;

        if (fence.sign) {
            // The fence goes on while the line keeps its quotes and stays
            // indented under the fence; code is no markup.
            std::size_t pos = 0, column = 0, quotes = 0;
            for (;;) {
                while (pos < line.size() && IsBlankChar(line[pos]))
                    column = AdvanceColumn(column, line[pos++]);
                if (pos < line.size() && line[pos] == '>') {
                    ++quotes;
                    ++pos;
                    ++column;
                } else {
                    break;
                }
            }
            const std::string_view text = line.substr(pos);
            const bool blank = text.find_first_not_of(" \t\r") == std::string_view::npos;
            if (quotes == fenceQuotes && (blank || column >= fenceColumn)) {
                const Fence closing = FenceAt(text, column - std::min(column, fenceColumn));
                if (closing.sign == fence.sign && closing.length >= fence.length
                    && text.find_first_not_of(" \t\r", closing.length) == std::string_view::npos)
                    fence = {};
                if (measure.Reached(fenceLevels, number))
                    return measure.Result();
                continue;
            }
            fence = {};
        }

        const LineStart lineStart = ScanLineStart(line);
        const std::string_view content = line.substr(lineStart.content);
        const bool blank = content.find_first_not_of(" \t\r") == std::string_view::npos;
        std::size_t levels = std::min(lineStart.indentLevels, blockLimit) + lineStart.markers;
        if (blank && lineStart.markers == 0) {
            quoteCarry = listCarry = 0;
        } else {
            const bool goesOnWithQuote = lineStart.quotes == 0 && GoesOnWithQuote(line);
            const bool goesOnWithListItem = GoesOnWithListItem(line);
            if (goesOnWithQuote && quoteCarry > 0)
                levels = std::max(levels, quoteCarry + lineStart.markers);
            if (goesOnWithListItem && listCarry > 0)
                levels = std::max(levels, listCarry + lineStart.markers);
            if (lineStart.quotes > 0)
                quoteCarry = levels;
            else if (!goesOnWithQuote)
                quoteCarry = 0;
            if (lineStart.markers > lineStart.quotes)
                listCarry = levels;
            else if (!goesOnWithListItem)
                listCarry = 0;
        }
        blockLimit = std::max(blockLimit, levels);

        if (const Fence opening = FenceAt(content, lineStart.contentIndent); opening.sign) {
            if (flush() || measure.Reached(levels, number))
                return measure.Result();
            fence = opening;
            fenceQuotes = lineStart.quotes;
            fenceColumn = lineStart.contentColumn - lineStart.contentIndent;
            fenceLevels = levels;
            continue;
        }
        if (blank && lineStart.markers == lineStart.quotes) {
            // Nothing but quotes: a blank line of theirs ends the paragraph.
            if (flush() || measure.Reached(levels, number))
                return measure.Result();
            continue;
        }
        const bool mayStartBlock = MayStartBlock(content, lineStart.contentIndent);
        group.lines.push_back({number, levels, group.text.size(),
                               lineStart.markers > 0 || mayStartBlock || group.lastMayEndBlock});
        group.text.append(content);
        group.text.push_back('\n');
        group.table = group.table || IsTableDelimiterRow(content);
        group.lastMayEndBlock = mayStartBlock || MayHoldHtml(content);
    }
    flush();
    return measure.Result();
}

} // namespace vcl::help
