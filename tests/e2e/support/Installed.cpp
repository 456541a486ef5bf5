/*
 * Names the files an installed tree must hold, and checks that its desktop entry and AppStream
 * metadata are usable. The check runs two outside validators through RunCommand, then reads both
 * files itself and looks up what they name under the prefix. Findings are gathered as text and do
 * not stop the check, so one run can report several.
 */
#include "Installed.h"

#include "Process.h"

#include <sstream>

namespace e2e {

namespace {

constexpr const char* kAppStreamId = "io.github.kestavin.Kestavin";

// Takes the first line that begins with `key=`, whatever section it is in: for "Exec", the line
// "Exec=kestavin" gives "kestavin", while "TryExec=..." does not match. An absent key gives "".
std::string DesktopKey(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

} // namespace

std::vector<std::string> ExpectedInstalledFiles()
{
    std::vector<std::string> files = {
        "bin/kestavin",
        "bin/kestavin-frames",
        "share/kestavin/Kestavin.hlp",
        "share/man/man1/kestavin.1.gz",
        "share/man/man1/kestavin-frames.1.gz",
        "share/doc/kestavin/copyright",
        "share/doc/kestavin/changelog.gz",
        "share/applications/kestavin.desktop",
        std::string("share/metainfo/") + kAppStreamId + ".metainfo.xml",
        "share/icons/hicolor/scalable/apps/kestavin.svg",
    };
    for (int size : {16, 32, 48, 64, 128, 256})
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size)
                        + "/apps/kestavin.png");
    return files;
}

std::vector<std::string> DesktopIntegrationProblems(const std::filesystem::path& prefix)
{
    std::vector<std::string> problems;
    const auto desktop = prefix / "share/applications/kestavin.desktop";
    const auto metainfo = prefix / "share/metainfo" / (std::string(kAppStreamId) + ".metainfo.xml");

    const CommandResult entry = RunCommand({"desktop-file-validate", desktop.string()});
    // A validator that cannot be started ends with status 127 and one that is killed leaves -1, so
    // a missing tool counts as a problem too.
    if (entry.exitStatus != 0)
        problems.push_back("desktop-file-validate: " + entry.output);
    // Without --no-net the result would depend on the network, because the tool would also try the
    // links in the metadata.
    const CommandResult meta = RunCommand({"appstreamcli", "validate", "--no-net", metainfo.string()});
    if (meta.exitStatus != 0)
        problems.push_back("appstreamcli validate: " + meta.output);

    // What the entry names must be there: the program on the installed
    // path, its icon in the theme.
    const std::string text = ReadFile(desktop);
    // The whole value is taken as a file name, so an entry with arguments after the program would
    // be reported here.
    if (!std::filesystem::exists(prefix / "bin" / DesktopKey(text, "Exec")))
        problems.push_back("Exec=" + DesktopKey(text, "Exec") + " is not in " + (prefix / "bin").string());
    const std::string icon = DesktopKey(text, "Icon");
    if (!std::filesystem::exists(prefix / "share/icons/hicolor/32x32/apps" / (icon + ".png")))
        problems.push_back("Icon=" + icon + " has no 32x32 picture in the hicolor theme");
    if (ReadFile(metainfo).find("<launchable type=\"desktop-id\">kestavin.desktop</launchable>") == std::string::npos)
        problems.push_back("the AppStream metadata does not launch kestavin.desktop");
    return problems;
}

} // namespace e2e
