// Any bytes into the help-file reader: a result that keeps the format's
// promises (help/FORMAT.md), or an error with a message; never a crash, a
// hang or an exception.
#include "vcl/HelpFile.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace vcl::help;

namespace {

// Each tag is one of the document's own, with only its own attributes.
void CheckTags(const std::string& html)
{
    static constexpr std::string_view kTags[] = {
        "h1", "h2", "h3", "h4", "h5", "h6", "p", "em", "strong", "s", "code", "pre", "ul", "ol", "li",
        "blockquote", "hr", "br", "table", "thead", "tbody", "tr", "th", "td", "a"};
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const std::size_t end = html.find('>', at);
        if (end == std::string::npos)
            std::abort();
        std::string_view tag(html.data() + at + 1, end - at - 1);
        if (tag.starts_with('/'))
            tag.remove_prefix(1);
        const std::string_view name = tag.substr(0, std::min(tag.find(' '), tag.size()));
        if (std::find(std::begin(kTags), std::end(kTags), name) == std::end(kTags))
            std::abort();
        const std::string_view attributes = tag.substr(name.size());
        if (!attributes.empty() && attributes != " href=\"#F1\"" && attributes != " class=\"kv-help-deadlink\""
            && attributes != " class=\"checked\"" && attributes != " class=\"unchecked\""
            && !attributes.starts_with(" align=\"") && !attributes.starts_with(" start=\""))
            std::abort();
        if (attributes.find('<') != std::string_view::npos)
            std::abort();
    }
}

} // namespace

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
        if (topic.markdown.size() > kMaxTopicSize)
            std::abort();
        // Every topic the reader takes renders, within the limits, and the
        // document holds nothing the windows were not promised.
        const TopicDocument document = RenderTopic(topic.title, topic.markdown,
                                                   [](std::string_view link) { return link == "#F1"; });
        if (!document.ok() || document.depth > kMaxTopicNesting || document.elements > kMaxTopicElements
            || document.cells > kMaxTopicCells)
            std::abort();
        CheckTags(document.html);
    }
    return 0;
}
