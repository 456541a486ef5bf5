#pragma once
// The program's help: a window of its own that shows topics of a help file.

#include <string>

namespace vcl::help {

/// Opens the program's help window at `topic` of `fileName` (a bare file
/// name, in no folder). Never throws: every failure is reported to
/// the user in a message box naming the file and the topic, and the program
/// goes on.
void Jump(const std::string& fileName, const std::string& topic);

/// Closes and forgets the help window (the application at exit).
void CloseViewer();

} // namespace vcl::help
