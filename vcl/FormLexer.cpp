/*
 * Cuts form-definition text into tokens, one per call of Lexer::next(). It skips white space,
 * notes the line, then picks a reader by the first byte; that reader starts on this byte, fills
 * the token and leaves pos_ just past it. Strings, numbers and identifiers cannot span a line, so
 * line_ advances in skipSpace and readBinary. Malformed input does not yield a token: it ends in
 * fail(), which throws with a line number.
 */
#include "vcl/FormLexer.h"

#include "vcl/SysUtils.h"
#include "vcl/Utf8.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vcl::formdef {

namespace {

/// std::from_chars for a double, where the standard library has it (the
/// browser build's does not). strtod stands in there: that build never
/// leaves the "C" locale, so the decimal point is always '.'.
std::from_chars_result parseReal(const char* first, const char* last, double& value)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    // strtod needs a terminating null, which a slice of the source text does not have, hence the
    // copy.
    const std::string text(first, last);
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so a stale ERANGE would reject a
    // good number.
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // Maps the stop position in the copy back into the caller's buffer, because readNumber
    // compares it with its own end pointer.
    const char* ptr = first + (end - text.c_str());
    if (end == text.c_str())
        return {first, std::errc::invalid_argument};
    if (errno == ERANGE)
        return {ptr, std::errc::result_out_of_range};
    value = parsed;
    return {ptr, std::errc()};
#endif
}

bool isIdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }

int hexDigit(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Never returns, so callers carry on after a check as if the condition held.
[[noreturn]] void fail(int line, const std::string& reason)
{
    throw Exception("form definition, line " + std::to_string(line) + ": " + reason);
}

std::string excerpt(std::string_view text)
{
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest)
        return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

// Folds only `word`, and only ASCII letters, so `keyword` must be given in lower case: "END"
// matches "end", but a keyword written "End" would match nothing.
bool sameWord(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != keyword[i])
            return false;
    }
    return true;
}

// The lexer delivers keywords as ordinary Ident tokens; this tells them apart, in any letter case.
bool isKeyword(std::string_view word)
{
    for (std::string_view keyword : {"object", "end", "inherited", "inline", "item"})
        if (sameWord(word, keyword))
            return true;
    return false;
}

Lexer::Lexer(std::string_view text) : text_(text)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Without this skip the mark's first byte, 0xEF, would be reported as a stray byte. On text
    // shorter than the mark, substr just returns what there is.
    if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        pos_ = kByteOrderMark.size();
}

Token Lexer::next()
{
    skipSpace();
    Token token;
    // Taken after the white space and before the reader runs, so a binary block over several lines
    // carries the line of its opening brace.
    token.line = line_;
    // At the end of the text the token keeps its default kind, and further calls give the same
    // result.
    if (pos_ >= text_.size())
        return token;
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (isIdentStart(c))
        readIdentifier(token);
    else if (isDigit(c) || (c == '-' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1])))
        readNumber(token);
    else if (c == '\'' || c == '#')
        readString(token);
    else if (c == '{')
        readBinary(token);
    else if (std::string_view("=:[],+<>()").find(c) != std::string_view::npos) {
        token.kind = Token::Symbol;
        token.symbol = c;
        ++pos_;
    } else {
        fail(line_, describeStrayByte(c));
    }
    // The spelling as written, with quotes and # codes still in place, unlike the decoded
    // token.text.
    token.source = text_.substr(start, pos_ - start);
    return token;
}

std::string Lexer::describeStrayByte(char c)
{
    // Plain char may be signed; without the cast a byte such as 0xE9 could turn negative and print
    // wrongly.
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F)
        return std::string("unexpected character '") + c + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return std::string("unexpected byte ") + hex + " outside a string";
}

void Lexer::skipSpace()
{
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        // Only the line feed counts, so a CR LF pair is one line.
        if (c == '\n')
            ++line_;
        else if (c != ' ' && c != '\t' && c != '\r')
            return;
        ++pos_;
    }
}

void Lexer::readIdentifier(Token& token)
{
    const std::size_t start = pos_;
    for (;;) {
        while (pos_ < text_.size() && isIdentChar(text_[pos_]))
            ++pos_;
        // A dot is taken only when a name follows: "Font.Height" is one token, while "Font." stops
        // before the dot, which the next call then rejects as a stray character.
        if (!(at('.') && pos_ + 1 < text_.size() && isIdentStart(text_[pos_ + 1])))
            break;
        ++pos_;
    }
    token.kind = Token::Ident;
    token.text = std::string(text_.substr(start, pos_ - start));
}

void Lexer::readNumber(Token& token)
{
    const std::size_t start = pos_;
    bool isFloat = false;
    if (at('-'))
        ++pos_;
    auto skipDigits = [this] {
        const std::size_t from = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            ++pos_;
        return pos_ > from;
    };
    // The result can be ignored: next() comes here only when a digit is present, after the minus
    // sign if there is one.
    skipDigits();
    if (at('.')) {
        ++pos_;
        isFloat = true;
        if (!skipDigits())
            badNumber(start);
    }
    if (at('e') || at('E')) {
        ++pos_;
        isFloat = true;
        if (at('+') || at('-'))
            ++pos_;
        if (!skipDigits())
            badNumber(start);
    }
    // A number must not run into a name or another dot; otherwise "12abc" would split into 12 and
    // abc.
    if (pos_ < text_.size() && (isIdentChar(text_[pos_]) || text_[pos_] == '.'))
        badNumber(start);

    const char* first = text_.data() + start;
    const char* last = text_.data() + pos_;
    const std::string_view written(first, pos_ - start);
    std::from_chars_result result{};
    if (isFloat) {
        token.kind = Token::Float;
        result = parseReal(first, last, token.real);
    } else {
        token.kind = Token::Integer;
        result = std::from_chars(first, last, token.integer);
    }
    if (result.ec == std::errc::result_out_of_range)
        fail(line_, "number out of range: " + excerpt(written));
    if (result.ec != std::errc() || result.ptr != last)
        badNumber(start);
}

void Lexer::badNumber(std::size_t start)
{
    // Looks ahead to the end of the malformed word so that the message shows it whole: for "1.2.3"
    // reading stops at the second dot, yet all of "1.2.3" is quoted.
    std::size_t end = pos_;
    while (end < text_.size() && (isIdentChar(text_[end]) || text_[end] == '.'))
        ++end;
    fail(line_, "bad number '" + excerpt(text_.substr(start, end - start)) + "'");
}

void Lexer::readString(Token& token)
{
    token.kind = Token::String;
    const int startLine = line_;
    // Quoted parts and character codes that touch form one string: 'a'#10'b' gives a, a line feed
    // and b. White space between them ends the token.
    while (pos_ < text_.size()) {
        if (at('\''))
            readQuoted(token.text, startLine);
        else if (at('#'))
            readCharacterCode(token.text);
        else
            break;
    }
    // Checked once all parts are joined, as quoted bytes are copied unexamined.
    if (!IsValidUtf8(token.text))
        fail(startLine, "string is not valid UTF-8");
}

void Lexer::readQuoted(std::string& out, int startLine)
{
    ++pos_;
    for (;;) {
        // Tested before the byte is consumed, so a string cannot swallow a line break and leave
        // line_ behind.
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
            fail(startLine, "unterminated string");
        const char c = text_[pos_++];
        if (c == '\'') {
            // A doubled quote stands for one quote: 'it''s' gives it's. A single one closes the
            // string, so '' alone is empty.
            if (!at('\''))
                return;
            ++pos_;
        } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            fail(line_, "control character in a string (write it as a #code)");
        }
        out += c;
    }
}

void Lexer::readCharacterCode(std::string& out)
{
    const std::size_t start = pos_++;
    char32_t code = 0;
    bool tooLarge = false;
    const std::size_t digitsFrom = pos_;
    // Reads every digit even once the value is too large, so that the rest is not left behind as a
    // number and the message can quote the code.
    while (pos_ < text_.size() && isDigit(text_[pos_])) {
        code = code * 10 + static_cast<char32_t>(text_[pos_] - '0');
        if (code > 0x10FFFF) {
            tooLarge = true;
            code = 0x110000; // stays above the limit without overflowing
        }
        ++pos_;
    }
    const std::string written = excerpt(text_.substr(start, pos_ - start));
    // Must come before the test for zero, since code is also 0 when no digit was read.
    if (pos_ == digitsFrom)
        fail(line_, "bad character code: '#' must be followed by a decimal code point");
    if (tooLarge)
        fail(line_, "bad character code '" + written + "': above U+10FFFF");
    if (code == 0)
        fail(line_, "bad character code '" + written + "': the null character");
    if (code >= 0xD800 && code <= 0xDFFF)
        fail(line_, "bad character code '" + written + "': a surrogate");
    AppendUtf8(out, code);
}

void Lexer::readBinary(Token& token)
{
    token.kind = Token::Binary;
    const int startLine = line_;
    ++pos_;
    // The high half of a byte awaiting its low half, or -1 for none. It survives white space, so a
    // pair may be split across lines. {4D 0A} gives 4 * 16 + 13 = 77, then 10.
    int pendingHigh = -1;
    for (;;) {
        if (pos_ >= text_.size())
            fail(startLine, "unterminated binary data: missing '}'");
        const char c = text_[pos_++];
        if (c == '}')
            break;
        if (c == '\n') {
            ++line_;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        const int digit = hexDigit(c);
        if (digit < 0)
            fail(line_, "bad binary data: '" + std::string(1, c) + "' is not a hex digit");
        if (pendingHigh < 0) {
            pendingHigh = digit;
        } else {
            token.data.push_back(static_cast<std::uint8_t>(pendingHigh << 4 | digit));
            pendingHigh = -1;
        }
    }
    if (pendingHigh >= 0)
        fail(line_, "bad binary data: odd number of hex digits");
}

} // namespace vcl::formdef
