#pragma once
// The reader of the classic form-definition text: text in, a tree of objects
// and their properties out. Whether a class, property or handler exists is
// the binder's question, not the reader's; every node carries the line it
// came from so that the binder can name it in its own messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct FormValue {
    enum Kind {
        Integer,
        Float,
        String,     ///< `text` holds UTF-8
        Identifier, ///< `text` holds the name, e.g. clWhite, True, Timer1Timer
        Set,        ///< `set` holds the members; `[]` is the empty set
        Items,      ///< collections `< item ... end >`: the reader rejects them
        Binary,     ///< `{ hex }`: `data` holds the bytes
    };
    Kind kind = Integer;
    long long integer = 0;
    double real = 0;
    std::string text;
    std::vector<std::string> set;
    std::vector<std::uint8_t> data;
    int line = 0;
};

struct FormProperty {
    std::string name; ///< dotted for a sub-object's property, e.g. "Font.Height"
    FormValue value;
    int line = 0;
};

struct FormObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<FormProperty> properties; ///< in the order written
    std::vector<FormObject> children;     ///< in the order written
};

/// Hostile text must not exhaust the stack of whoever walks the tree, nor the
/// memory; the program's own window is four levels deep and a few KiB long.
inline constexpr int kMaxFormNesting = 64;
inline constexpr std::size_t kMaxFormDefinitionSize = 1 << 20;

/// Throws vcl::Exception, "form definition, line N: reason", on any fault.
FormObject ParseFormDefinition(std::string_view text);

} // namespace vcl
