#include "vcl/FormDefinition.h"

#include "vcl/SysUtils.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace vcl {
namespace {

[[noreturn]] void fail(int line, const std::string& reason)
{
    throw Exception("form definition, line " + std::to_string(line) + ": " + reason);
}

/// Quoted source text in a message; cut short so that a hostile megabyte of
/// digits does not become a megabyte of message.
std::string excerpt(std::string_view text)
{
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest)
        return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

/// std::from_chars for a double, where the standard library has it (the
/// browser build's does not). strtod stands in there: that build never
/// leaves the "C" locale, so the decimal point is always '.'.
std::from_chars_result parseReal(const char* first, const char* last, double& value)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    return std::from_chars(first, last, value);
#else
    const std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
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

/// The keywords of the syntax, as the classic reader spells them: in any case.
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

bool isKeyword(std::string_view word)
{
    for (std::string_view keyword : {"object", "end", "inherited", "inline", "item"})
        if (sameWord(word, keyword))
            return true;
    return false;
}

void appendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, so
/// that the binder can hand the text to any UTF-8 consumer as it stands.
bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (s.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

struct Token {
    enum Kind { End, Ident, Integer, Float, String, Binary, Symbol };
    Kind kind = End;
    int line = 1;
    std::string_view source; ///< the token as written, for messages
    std::string text;        ///< Ident: the name; String: UTF-8 text
    long long integer = 0;
    double real = 0;
    std::vector<std::uint8_t> data;
    char symbol = 0;
};

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text)
    {
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (text_.substr(0, kByteOrderMark.size()) == kByteOrderMark)
            pos_ = kByteOrderMark.size();
    }

    Token next()
    {
        skipSpace();
        Token token;
        token.line = line_;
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
        token.source = text_.substr(start, pos_ - start);
        return token;
    }

private:
    static std::string describeStrayByte(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F)
            return std::string("unexpected character '") + c + "'";
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return std::string("unexpected byte ") + hex + " outside a string";
    }

    void skipSpace()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void readIdentifier(Token& token)
    {
        const std::size_t start = pos_;
        for (;;) {
            while (pos_ < text_.size() && isIdentChar(text_[pos_]))
                ++pos_;
            if (!(at('.') && pos_ + 1 < text_.size() && isIdentStart(text_[pos_ + 1])))
                break;
            ++pos_;
        }
        token.kind = Token::Ident;
        token.text = std::string(text_.substr(start, pos_ - start));
    }

    void readNumber(Token& token)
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

    [[noreturn]] void badNumber(std::size_t start)
    {
        std::size_t end = pos_;
        while (end < text_.size() && (isIdentChar(text_[end]) || text_[end] == '.'))
            ++end;
        fail(line_, "bad number '" + excerpt(text_.substr(start, end - start)) + "'");
    }

    /// Quoted pieces and #codes written back to back make one string, as in
    /// `#1050#1077'st'`.
    void readString(Token& token)
    {
        token.kind = Token::String;
        const int startLine = line_;
        while (pos_ < text_.size()) {
            if (at('\''))
                readQuoted(token.text, startLine);
            else if (at('#'))
                readCharacterCode(token.text);
            else
                break;
        }
        if (!isValidUtf8(token.text))
            fail(startLine, "string is not valid UTF-8");
    }

    void readQuoted(std::string& out, int startLine)
    {
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                fail(startLine, "unterminated string");
            const char c = text_[pos_++];
            if (c == '\'') {
                if (!at('\''))
                    return;
                ++pos_;
            } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                fail(line_, "control character in a string (write it as a #code)");
            }
            out += c;
        }
    }

    void readCharacterCode(std::string& out)
    {
        const std::size_t start = pos_++;
        char32_t code = 0;
        bool tooLarge = false;
        const std::size_t digitsFrom = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_])) {
            code = code * 10 + static_cast<char32_t>(text_[pos_] - '0');
            if (code > 0x10FFFF) {
                tooLarge = true;
                code = 0x110000; // stays above the limit without overflowing
            }
            ++pos_;
        }
        const std::string written = excerpt(text_.substr(start, pos_ - start));
        if (pos_ == digitsFrom)
            fail(line_, "bad character code: '#' must be followed by a decimal code point");
        if (tooLarge)
            fail(line_, "bad character code '" + written + "': above U+10FFFF");
        if (code == 0)
            fail(line_, "bad character code '" + written + "': the null character");
        if (code >= 0xD800 && code <= 0xDFFF)
            fail(line_, "bad character code '" + written + "': a surrogate");
        appendUtf8(out, code);
    }

    void readBinary(Token& token)
    {
        token.kind = Token::Binary;
        const int startLine = line_;
        ++pos_;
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

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

class Parser {
public:
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    FormObject parseForm()
    {
        if (current_.kind == Token::End)
            fail(1, "the text is empty");
        rejectInheritance();
        if (!isWord("object"))
            fail(current_.line, "expected 'object' at the start of the form, found " + describe(current_));

        // An explicit stack, not recursion: the nesting depth is the input's
        // to choose, the limit is ours.
        std::vector<FormObject> open;
        FormObject root;
        for (;;) {
            if (isWord("object")) {
                if (open.size() >= static_cast<std::size_t>(kMaxFormNesting))
                    fail(current_.line, "objects nested deeper than " + std::to_string(kMaxFormNesting));
                open.push_back(parseObjectHeader());
            } else if (isWord("end")) {
                advance();
                FormObject closed = std::move(open.back());
                open.pop_back();
                if (open.empty()) {
                    root = std::move(closed);
                    break;
                }
                open.back().children.push_back(std::move(closed));
            } else if (current_.kind == Token::End) {
                const FormObject& innermost = open.back();
                fail(lastLine_, "'object " + innermost.name + "' is not closed by 'end' (it starts on line "
                                    + std::to_string(innermost.line) + ")");
            } else {
                rejectInheritance();
                open.back().properties.push_back(parseProperty());
            }
        }
        if (current_.kind != Token::End)
            fail(current_.line, "unexpected text after the end of the form: " + describe(current_));
        return root;
    }

private:
    void advance()
    {
        lastLine_ = current_.line;
        current_ = lexer_.next();
    }

    bool isWord(std::string_view keyword) const
    {
        return current_.kind == Token::Ident && sameWord(current_.text, keyword);
    }

    bool isSymbol(char symbol) const { return current_.kind == Token::Symbol && current_.symbol == symbol; }

    static std::string describe(const Token& token)
    {
        if (token.kind == Token::End)
            return "the end of the text";
        return "'" + excerpt(token.source) + "'";
    }

    void rejectInheritance() const
    {
        if (isWord("inherited") || isWord("inline"))
            fail(current_.line, "'" + current_.text + "' objects are not supported; write the form in full with 'object'");
    }

    bool isPlainName() const
    {
        return current_.kind == Token::Ident && current_.text.find('.') == std::string::npos && !isKeyword(current_.text);
    }

    FormObject parseObjectHeader()
    {
        FormObject object;
        object.line = current_.line;
        advance();
        if (!isPlainName())
            fail(current_.line, "expected a component name after 'object', found " + describe(current_));
        object.name = current_.text;
        advance();
        if (!isSymbol(':'))
            fail(current_.line, "expected ':' after 'object " + object.name + "', found " + describe(current_));
        advance();
        if (!isPlainName())
            fail(current_.line, "expected a class name for 'object " + object.name + "', found " + describe(current_));
        object.className = current_.text;
        advance();
        return object;
    }

    FormProperty parseProperty()
    {
        FormProperty property;
        property.line = current_.line;
        if (current_.kind != Token::Ident)
            fail(current_.line, "expected a property name, 'object' or 'end', found " + describe(current_));
        property.name = current_.text;
        advance();
        if (!isSymbol('='))
            fail(current_.line, "expected '=' after property name '" + property.name + "', found " + describe(current_));
        advance();
        property.value = parseValue(property.name);
        return property;
    }

    FormValue parseValue(const std::string& propertyName)
    {
        FormValue value;
        value.line = current_.line;
        switch (current_.kind) {
        case Token::Integer:
            value.kind = FormValue::Integer;
            value.integer = current_.integer;
            advance();
            return value;
        case Token::Float:
            value.kind = FormValue::Float;
            value.real = current_.real;
            advance();
            return value;
        case Token::String:
            value.kind = FormValue::String;
            value.text = std::move(current_.text);
            advance();
            while (isSymbol('+')) {
                advance();
                if (current_.kind != Token::String)
                    fail(current_.line, "expected a string after '+', found " + describe(current_));
                value.text += current_.text;
                advance();
            }
            return value;
        case Token::Binary:
            value.kind = FormValue::Binary;
            value.data = std::move(current_.data);
            advance();
            return value;
        case Token::Ident:
            if (isKeyword(current_.text))
                break;
            value.kind = FormValue::Identifier;
            value.text = std::move(current_.text);
            advance();
            return value;
        case Token::Symbol:
            if (current_.symbol == '[')
                return parseSet(std::move(value));
            if (current_.symbol == '<')
                fail(current_.line, "collection values ('<' ... '>') are not supported, in '" + propertyName + "'");
            if (current_.symbol == '(')
                fail(current_.line, "list values ('(' ... ')') are not supported, in '" + propertyName + "'");
            break;
        case Token::End:
            break;
        }
        fail(current_.line, "expected a value for '" + propertyName + "', found " + describe(current_));
    }

    FormValue parseSet(FormValue value)
    {
        value.kind = FormValue::Set;
        advance();
        if (isSymbol(']')) {
            advance();
            return value;
        }
        for (;;) {
            if (!isPlainName())
                fail(current_.line, "expected a set member, found " + describe(current_));
            value.set.push_back(std::move(current_.text));
            advance();
            if (isSymbol(']')) {
                advance();
                return value;
            }
            if (!isSymbol(','))
                fail(current_.line, "expected ',' or ']' in a set, found " + describe(current_));
            advance();
        }
    }

    Lexer lexer_;
    Token current_;
    int lastLine_ = 1;
};

} // namespace

FormObject ParseFormDefinition(std::string_view text)
{
    if (text.size() > kMaxFormDefinitionSize)
        throw Exception("form definition: the text is " + std::to_string(text.size())
                        + " bytes long, more than the limit of " + std::to_string(kMaxFormDefinitionSize));
    return Parser(text).parseForm();
}

} // namespace vcl
