// The program's side of the help viewer's seams (seam/Help.h).
#include "Help.h"

namespace vcl::seam {

void HelpTopicShown(const std::string&, const std::string&, const std::string&) {}

std::optional<std::vector<std::string>> HelpFoldersInstead()
{
    return std::nullopt;
}

} // namespace vcl::seam
