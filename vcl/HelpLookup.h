#pragma once
// Finding and reading the help file; internal to vcl/. The file is looked
// up only in absolute folders, never in the current one.

#include <string>

namespace vcl::help {

/// A failure to open a topic, with the reason as the user reads it and,
/// once the file was found, the path of the copy at fault.
struct HelpFailure {
    std::string reason;
    std::string path = {};
};

struct HelpFileContent {
    std::string path; // where it was found
    std::string bytes;
};

/// The first `fileName` (a bare name) found in the search folders, at most
/// one byte over the size limit. Throws HelpFailure.
HelpFileContent ReadHelpFile(const std::string& fileName);

} // namespace vcl::help
