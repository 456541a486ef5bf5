// The Debian package that `make package` builds: what it depends on, what
// it holds, and the program unpacked from it into a throwaway folder,
// running with its help.

#include "support/Installed.h"
#include "support/Process.h"
#include "support/References.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& entry : fs::directory_iterator(KESTAVIN_PACKAGE_DIR))
            if (entry.path().extension() == ".deb")
                debs.push_back(entry.path());
        ASSERT_EQ(debs.size(), 1u) << "the package folder should hold one .deb";
    }

    std::vector<fs::path> debs;
};

std::vector<std::string> Dependencies(const std::string& field)
{
    std::vector<std::string> names;
    std::istringstream items(field);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::istringstream words(item);
        std::string name;
        words >> name;
        names.push_back(name);
    }
    return names;
}

TEST_F(PackageTest, DependsOnWhatTheProgramNeedsAtRunTime)
{
    const CommandResult depends = RunCommand({"dpkg-deb", "--field", debs[0].string(), "Depends"});
    ASSERT_EQ(depends.exitStatus, 0) << depends.output;
    const std::vector<std::string> names = Dependencies(depends.output);
    // The libraries the program links, the X11 platform plugin Qt loads and
    // the fonts the texts are drawn in.
    // Debian 13 renamed some libraries for 64-bit time ("libqt6core6t64").
    for (const std::string needed : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "libstdc++6",
                                     "qt6-qpa-plugins", "fonts-liberation2"})
        EXPECT_TRUE(std::ranges::any_of(names, [&](const std::string& name) {
            return name == needed || name == needed + "t64";
        })) << needed << " in " << depends.output;
    for (const std::string& name : names)
        EXPECT_EQ(name.find("-dev"), std::string::npos) << "a development package at run time: " << name;

    const CommandResult package = RunCommand({"dpkg-deb", "--field", debs[0].string(), "Package"});
    EXPECT_EQ(package.output, "kestavin\n");
}

TEST_F(PackageTest, UnpackedProgramRunsWithItsHelp)
{
    TempDir root;
    const CommandResult unpack = RunCommand({"dpkg-deb", "-x", debs[0].string(), root.path().string()});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.output;
    const fs::path usr = root.path() / "usr";
    for (const std::string& file : ExpectedInstalledFiles())
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
    for (const std::string& problem : DesktopIntegrationProblems(usr))
        ADD_FAILURE() << problem;

    const std::string title = HelpTopicTitle(ReadFile(usr / "share/kestavin/Kestavin.hlp"), "F1");
    ASSERT_FALSE(title.empty());
    RunningProgram program(usr / "bin/kestavin");
    ASSERT_TRUE(program.Started()) << program.Problem();
    EXPECT_TRUE(program.OpenHelpWithF1(title)) << "no help window titled " << title << "\n" << program.Output();
}

// The package was made under umask 0002 (MakePackage.cmake), under which the
// folders CPack stages come out 0775 unless the package sets their modes.
TEST_F(PackageTest, FoldersAndFilesHaveDebiansModesWhateverTheBuildersUmask)
{
    const CommandResult listing = RunCommand({"dpkg-deb", "--contents", debs[0].string()});
    ASSERT_EQ(listing.exitStatus, 0) << listing.output;
    std::istringstream lines(listing.output);
    std::string mode, owner, size, date, time, path;
    int folders = 0, programs = 0, files = 0;
    while (lines >> mode >> owner >> size >> date >> time >> path) {
        EXPECT_EQ(owner, "root/root") << path;
        if (mode.starts_with('d')) {
            ++folders;
            EXPECT_EQ(mode, "drwxr-xr-x") << path;
        } else if (path.starts_with("./usr/bin/")) {
            ++programs;
            EXPECT_EQ(mode, "-rwxr-xr-x") << path;
        } else {
            ++files;
            EXPECT_EQ(mode, "-rw-r--r--") << path;
        }
    }
    EXPECT_GE(folders, 10) << listing.output;
    EXPECT_EQ(programs, 2) << listing.output;
    EXPECT_EQ(files + programs, static_cast<int>(ExpectedInstalledFiles().size())) << listing.output;
}

TEST_F(PackageTest, NamesTheHomepageItsAppStreamMetadataNames)
{
    const CommandResult homepage = RunCommand({"dpkg-deb", "--field", debs[0].string(), "Homepage"});
    ASSERT_EQ(homepage.exitStatus, 0) << homepage.output;
    ASSERT_NE(homepage.output, "") << "the package names no homepage";
    TempDir root;
    const CommandResult unpack = RunCommand({"dpkg-deb", "-x", debs[0].string(), root.path().string()});
    ASSERT_EQ(unpack.exitStatus, 0) << unpack.output;
    const std::string metainfo = ReadFile(root.path() / "usr/share/metainfo/io.github.kestavin.Kestavin.metainfo.xml");
    const std::string url = homepage.output.substr(0, homepage.output.find('\n'));
    EXPECT_NE(metainfo.find("<url type=\"homepage\">" + url + "</url>"), std::string::npos)
        << "the metadata's homepage is not " << url;
}

// Debian's own checks on the package, the manual pages run through man and
// the folders' modes among them. Errors and warnings fail, on Debian 12's
// lintian and Debian 13's alike; none is accepted. A warning that has to be
// accepted goes into --suppress-tags here, with the reason beside it.
TEST_F(PackageTest, PassesLintianWithoutErrorsOrWarnings)
{
    // Its temporary files (a cache of what it read of the binaries, which it
    // leaves behind) in a folder that goes with the test.
    const TempDir scratch;
    const CommandResult lintian = RunCommand({"lintian", "--fail-on", "error,warning", debs[0].string()},
                                             Environment{{{"TMPDIR", scratch.path().string()}}, {}});
    ASSERT_NE(lintian.exitStatus, -1) << lintian.output;
    EXPECT_EQ(lintian.exitStatus, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    std::string line;
    while (std::getline(lines, line))
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
}

} // namespace
