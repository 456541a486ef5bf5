#pragma once
// The help viewer as the tests see and steer it. Only programs linked with
// the test support library (vcl_testing) have it.

#include <string>
#include <vector>

namespace vcl::help {

/// The folders a help file is looked up in, in order, instead of the
/// program's own (an empty list restores those); relative ones are ignored,
/// as they would name the current folder. Returns the previous list.
std::vector<std::string> SetSearchFolders(std::vector<std::string> folders);

/// The help window's current state: all empty unless a help window is on show.
struct ViewerState {
    bool visible = false;
    std::string fileName;
    std::string topic;
    std::string title;
    std::string plainText; // what the window shows, as text
};
ViewerState CurrentViewer();

} // namespace vcl::help
