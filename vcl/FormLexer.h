#pragma once
// The form-definition reader's lexer: the text as tokens, each with the line
// it starts on. Internal to vcl/ (FormDefinition.cpp is its parser).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl::formdef {

/// Throws vcl::Exception, "form definition, line N: reason".
[[noreturn]] void fail(int line, const std::string& reason);

/// Quoted source text in a message; cut short so that a hostile megabyte of
/// digits does not become a megabyte of message.
std::string excerpt(std::string_view text);

/// The keywords of the syntax, as the classic reader spells them: in any case.
bool sameWord(std::string_view word, std::string_view keyword);
bool isKeyword(std::string_view word);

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
    explicit Lexer(std::string_view text);
    Token next();

private:
    static std::string describeStrayByte(char c);
    void skipSpace();
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    void readIdentifier(Token& token);
    void readNumber(Token& token);
    [[noreturn]] void badNumber(std::size_t start);

    /// Quoted pieces and #codes written back to back make one string, as in
    /// `#1050#1077'st'`.
    void readString(Token& token);
    void readQuoted(std::string& out, int startLine);
    void readCharacterCode(std::string& out);
    void readBinary(Token& token);

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace vcl::formdef
