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
    // Why the copy read is one kept from an earlier visit, as the user
    // reads it; empty when it is the file itself.
    std::string savedBecause = {};
};

/// The first `fileName` (a bare name) found in the search folders, at most
/// one byte over the size limit. Throws HelpFailure.
HelpFileContent ReadHelpFile(const std::string& fileName);

/// Whether the reader accepts the file at `path` as a help file: empty if
/// so, else the reason. A platform that brings the file in keeps a copy for
/// later only of what this accepts.
std::string HelpFileProblem(const std::string& path);

} // namespace vcl::help
