// `cmake --install` with a prefix and DESTDIR: the files land in the usual
// places under the staging folder, the desktop files validate, and the
// installed program finds its help there.

#include "support/Installed.h"
#include "support/Process.h"
#include "support/References.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// A prefix the build was not configured for, so that only the lookup
// relative to the program can find the help file.
constexpr const char* kPrefix = "/opt/kestavin-e2e";

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const CommandResult install = RunCommand({KESTAVIN_CMAKE, "--install", KESTAVIN_BUILD_DIR, "--prefix", kPrefix},
                                                 Environment{{{"DESTDIR", stage.path().string()}}, {}});
        ASSERT_EQ(install.exitStatus, 0) << install.output;
        prefix = stage.path() / fs::path(kPrefix).relative_path();
    }

    TempDir stage;
    fs::path prefix;
};

TEST_F(InstallTest, PutsEveryFileInItsUsualPlaceUnderPrefixAndDestdir)
{
    for (const std::string& file : ExpectedInstalledFiles())
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    const auto mode = fs::status(prefix / "bin/kestavin").permissions();
    EXPECT_NE(mode & fs::perms::others_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(prefix / "bin/Kestavin.hlp")) << "the help belongs in the data folder";
    EXPECT_EQ(ReadFile(prefix / "share/kestavin/Kestavin.hlp"), ReadFile(KESTAVIN_SOURCE_DIR "/help/Kestavin.hlp"));
}

TEST_F(InstallTest, DesktopEntryAndAppStreamMetadataValidate)
{
    for (const std::string& problem : DesktopIntegrationProblems(prefix))
        ADD_FAILURE() << problem;
}

TEST_F(InstallTest, InstalledProgramOpensItsOwnHelpFile)
{
    // A topic title only the installed copy has shows which file was read.
    const fs::path help = prefix / "share/kestavin/Kestavin.hlp";
    std::string text = ReadFile(help);
    const std::string title = HelpTopicTitle(text, "F1");
    ASSERT_FALSE(title.empty());
    const std::string marked = title + " (установлено)";
    text.replace(text.find(title), title.size(), marked);
    WriteFile(help, text);

    RunningProgram program(prefix / "bin/kestavin");
    ASSERT_TRUE(program.Started()) << program.Problem();
    EXPECT_TRUE(program.OpenHelpWithF1(marked)) << "no help window titled " << marked << "\n" << program.Output();
}

} // namespace
