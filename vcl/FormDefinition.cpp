/*
 * Parses form-definition text into a tree of objects by reading one token ahead.
 * ParseFormDefinition checks the size, then a Parser pulls tokens from the Lexer: current_ holds
 * the token not yet consumed, and each parse method starts on its first token and leaves current_
 * just past its last. Objects still open wait on a stack and move into their parent's children at
 * their 'end'. The first fault throws, so no partial tree is returned.
 */
#include "vcl/FormDefinition.h"

#include "vcl/FormLexer.h"
#include "vcl/SysUtils.h"

#include <utility>

namespace vcl {
namespace {

using namespace formdef;

class Parser {
public:
    // The first token is loaded here, so a lexing fault at the very start of the text already
    // throws from the constructor.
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
        // The check before the loop ensures that the first pass opens the root, and the loop
        // breaks as soon as the root closes, so the stack is not empty in the branches that use
        // its top.
        for (;;) {
            if (isWord("object")) {
                // With a limit of 64, the 64th open object is accepted and the 65th fails.
                if (open.size() >= static_cast<std::size_t>(kMaxFormNesting))
                    fail(current_.line, "objects nested deeper than " + std::to_string(kMaxFormNesting));
                open.push_back(parseObjectHeader());
            } else if (isWord("end")) {
                advance();
                // The object is moved off the stack before it joins its parent, since the parent
                // becomes the top only after the pop.
                FormObject closed = std::move(open.back());
                open.pop_back();
                if (open.empty()) {
                    root = std::move(closed);
                    break;
                }
                open.back().children.push_back(std::move(closed));
            } else if (current_.kind == Token::End) {
                // current_ is now the end marker, which may lie below trailing blank lines;
                // lastLine_ is the line of the last real token.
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
        // The source slice is used, not text, because the lexer fills text only for names and
        // strings, and it may have been moved from.
        return "'" + excerpt(token.source) + "'";
    }

    void rejectInheritance() const
    {
        if (isWord("inherited") || isWord("inline"))
            fail(current_.line, "'" + current_.text + "' objects are not supported; write the form in full with 'object'");
    }

    bool isPlainName() const
    {
        // The lexer returns a dotted name such as Font.Height as one token; that is fine for a
        // property but not for a component, class or set member.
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
            // Long strings can be written in pieces: 'ab' + 'cd' gives abcd. A '+' with no string
            // after it fails.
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
            // A keyword here means the value is missing: in 'Caption =' followed by 'end', taking
            // it as a name would swallow the end of the object.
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
        // Reached by the cases that break; fail does not return, so no value is needed here.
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
        // After a comma the loop demands another member, so [a, b] is read and [a, b,] fails at
        // the ']'.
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
    // Exactly 1 << 20 = 1048576 bytes still pass. The check comes before any token is read, so the
    // message has no line number.
    if (text.size() > kMaxFormDefinitionSize)
        throw Exception("form definition: the text is " + std::to_string(text.size())
                        + " bytes long, more than the limit of " + std::to_string(kMaxFormDefinitionSize));
    return Parser(text).parseForm();
}

} // namespace vcl
