// Any bytes into the form-definition reader: it either returns a tree that
// keeps its own promises or throws vcl::Exception with a line number; it
// never crashes, hangs, or throws anything else.
#include "vcl/FormDefinition.h"
#include "vcl/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

int depthOf(const vcl::FormObject& object)
{
    int deepest = 0;
    for (const vcl::FormObject& child : object.children) {
        const int depth = depthOf(child);
        deepest = depth > deepest ? depth : deepest;
    }
    return deepest + 1;
}

int linesIn(std::string_view text)
{
    int lines = 1;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

void checkLines(const vcl::FormObject& object, int lastLine)
{
    if (object.line < 1 || object.line > lastLine)
        std::abort();
    for (const vcl::FormProperty& property : object.properties)
        if (property.line < object.line || property.line > lastLine)
            std::abort();
    for (const vcl::FormObject& child : object.children)
        checkLines(child, lastLine);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const vcl::FormObject root = vcl::ParseFormDefinition(text);
        if (depthOf(root) > vcl::kMaxFormNesting)
            std::abort();
        checkLines(root, linesIn(text));
    } catch (const vcl::Exception& exception) {
        if (exception.Message.rfind("form definition", 0) != 0)
            std::abort();
    }
    return 0;
}
