// The tests' side of the help viewer's seams (seam/Help.h), and what the
// tests read of the viewer through them.
#include "Help.h"

#include "Testing.h"
#include "vcl/seam/Help.h"

#include <optional>
#include <utility>

namespace vcl {

namespace {

// An empty list means no override, the state a test gets back to by setting an empty list.
std::vector<std::string>& SearchFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

struct Shown {
    std::string fileName;
    std::string topic;
    std::string title;
};

// Holds the latest topic only and is not cleared when the window closes, so CurrentViewer asks for
// the window first.
Shown& LastShown()
{
    static Shown shown;
    return shown;
}

} // namespace

void seam::HelpTopicShown(const std::string& fileName, const std::string& topic, const std::string& title)
{
    LastShown() = {fileName, topic, title};
}

std::optional<std::vector<std::string>> seam::HelpFoldersInstead()
{
    if (SearchFolders().empty())
        return std::nullopt;
    return SearchFolders();
}

std::vector<std::string> help::SetSearchFolders(std::vector<std::string> folders)
{
    return std::exchange(SearchFolders(), std::move(folders));
}

help::ViewerState help::CurrentViewer()
{
    // The window decides: without one, the strings left from the last topic are not reported, and
    // the state comes back with visible false.
    const std::optional<std::string> text = drive::HelpWindowText();
    if (!text)
        return {};
    const Shown& shown = LastShown();
    return {true, shown.fileName, shown.topic, shown.title, *text};
}

} // namespace vcl
