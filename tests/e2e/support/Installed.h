#pragma once
// Checks shared by the installed tree and the unpacked package: the files a
// desktop expects, each where it looks for it.

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

/// The files under `prefix` (an installed /usr or /opt/... tree), relative to it.
std::vector<std::string> ExpectedInstalledFiles();

/// Problems found with the desktop entry and the AppStream metadata under
/// `prefix`, by the validators and by looking up what they name; empty
/// when all is well.
std::vector<std::string> DesktopIntegrationProblems(const std::filesystem::path& prefix);

} // namespace e2e
