// Any bytes into the help-file reader: a result that keeps the format's
// promises (help/FORMAT.md), or an error with a message; never a crash, a
// hang or an exception.
#include "vcl/HelpFile.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace vcl::help;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const HelpParseResult result = ParseHelpFile(bytes);
    if (!result.ok()) {
        if (!result.topics.empty() || DescribeError(result).empty())
            std::abort();
        return 0;
    }
    if (result.topics.empty())
        std::abort();
    if (result.Find(result.topics.back().id) != &result.topics.back())
        std::abort();
    std::set<std::string_view> ids;
    for (const HelpTopic& topic : result.topics) {
        if (!IsValidTopicId(topic.id) || topic.title.empty() || topic.markdown.empty())
            std::abort();
        if (!ids.insert(topic.id).second)
            std::abort();
        if (topic.markdown.find('\0') != std::string::npos)
            std::abort();
        if (topic.markdown.size() > kMaxTopicSize || CountMarkupSigns(topic.markdown) > kMaxTopicMarkup
            || MeasureNesting(topic.markdown).depth > kMaxTopicNesting)
            std::abort();
    }
    return 0;
}
