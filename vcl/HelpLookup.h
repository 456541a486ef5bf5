#pragma once
// Finding and reading the help file; internal to vcl/. The file is looked
// up only in absolute folders, never in the current one.

#include <string>

namespace vcl::help {

/// A failure to open a topic, with the reason as the user reads it.
struct HelpFailure {
    std::string reason;
};

/// The bytes of the first `fileName` (a bare name) found in the search
/// folders, at most one byte over the size limit. Throws HelpFailure.
std::string ReadHelpFile(const std::string& fileName);

} // namespace vcl::help
