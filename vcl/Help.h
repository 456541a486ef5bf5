#pragma once
// The program's help: a window of its own that shows topics of a help file.

#include <functional>
#include <string>
#include <vector>

namespace vcl::help {

/// Opens the program's help window at `topic` of `fileName` (a bare file
/// name, in no folder). Never throws: every failure is reported to
/// the user in a message box naming the file and the topic, and the program
/// goes on.
void Jump(const std::string& fileName, const std::string& topic);

/// For tests: where failure messages go instead of a message box (an empty
/// function means the message box). Returns the previous one.
std::function<void(const std::string& message)> SetErrorReporter(
    std::function<void(const std::string&)> reporter);

/// For tests: the folders a help file is looked up in, in order, instead of
/// the program's own (an empty list restores those); relative ones are
/// ignored, as they would name the current folder. Returns the previous list.
std::vector<std::string> SetSearchFolders(std::vector<std::string> folders);

/// For tests: the help window's current state (all empty if no help window
/// is open).
struct ViewerState {
    bool visible = false;
    std::string fileName;
    std::string topic;
    std::string title;
    std::string plainText;
};
ViewerState CurrentViewer();

/// Closes and forgets the help window (tests, and the application at exit).
void CloseViewer();

} // namespace vcl::help
