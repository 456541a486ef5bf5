#pragma once
// The help viewer's seams (see Seam.h): what it shows, where it looks.

#include <optional>
#include <string>
#include <vector>

namespace vcl::seam {

/// The viewer shows `topic` of `fileName`, under `title`.
void HelpTopicShown(const std::string& fileName, const std::string& topic, const std::string& title);

/// The folders to look a help file up in instead of the program's own, if
/// any: the program's side has none.
std::optional<std::vector<std::string>> HelpFoldersInstead();

} // namespace vcl::seam
