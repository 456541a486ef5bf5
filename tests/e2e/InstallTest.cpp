// `cmake --install` with a prefix and DESTDIR: the files land in the usual
// places under the staging folder, the desktop files validate, the
// installed program finds its help there, and the installed programs carry
// nothing of the platform layer's test support.

#include "support/Installed.h"
#include "support/Process.h"
#include "support/References.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// Names of the test hooks that once were in the programs, found in any
// defined symbol, so that one put back where both libraries have it (which
// the comparison of the libraries below cannot see) is caught too.
constexpr const char* kHookNames[] = {"StartRecording", "StopRecording", "probe::watcher", "x11::Read",
                                      "SetSearchFolders", "SetErrorReporter", "CurrentViewer", "PlainText"};

struct Symbol {
    char type;
    std::string name;
};

// What `nm --defined-only -C` lists of a program or a library; a file it
// cannot read, or a program without a symbol table, fails the test rather
// than passing with nothing to compare.
std::vector<Symbol> definedSymbols(const fs::path& file)
{
    const CommandResult nm = RunCommand({KESTAVIN_NM, "--defined-only", "-C", file.string()});
    EXPECT_EQ(nm.exitStatus, 0) << file << ": " << nm.output;
    std::vector<Symbol> symbols;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <name>"; an archive adds a "<member>:" line per member.
        const auto space = line.find(' ');
        if (space == std::string::npos || space + 3 > line.size() || line[space + 2] != ' ')
            continue;
        symbols.push_back({line[space + 1], line.substr(space + 3)});
    }
    EXPECT_FALSE(symbols.empty()) << file << " has no symbols: " << nm.output;
    return symbols;
}

// The library's strong global symbols: what its members define for others.
// Weak ones (inline functions, templates) and local ones are left out: the
// program's own files may define the same, with no test support in them.
std::set<std::string> strongGlobals(const fs::path& library)
{
    std::set<std::string> names;
    for (const Symbol& symbol : definedSymbols(library))
        if (std::string_view("TDBRGSC").find(symbol.type) != std::string_view::npos)
            names.insert(symbol.name);
    return names;
}

// Whether `name` is in `symbol` as a name of its own, not inside a longer one.
bool namedIn(const std::string& symbol, const std::string& name)
{
    const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (auto at = symbol.find(name); at != std::string::npos; at = symbol.find(name, at + 1)) {
        const auto end = at + name.size();
        if ((at == 0 || !isNamePart(symbol[at - 1])) && (end == symbol.size() || !isNamePart(symbol[end])))
            return true;
    }
    return false;
}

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

TEST_F(InstallTest, InstalledProgramsCarryNoTestHook)
{
    // What only the test support defines: its side of the seams, its
    // driver, and whatever else only tests use.
    const std::set<std::string> programSide = strongGlobals(KESTAVIN_VCL_LIBRARY);
    std::set<std::string> testOnly;
    for (const std::string& name : strongGlobals(KESTAVIN_VCL_TESTING_LIBRARY))
        if (!programSide.contains(name))
            testOnly.insert(name);
    ASSERT_TRUE(programSide.contains("vcl_program_side")) << "the program's library was not read";
    ASSERT_TRUE(testOnly.contains("vcl_test_side")) << "the test support library was not read";

    for (const char* program : {"bin/kestavin", "bin/kestavin-frames"}) {
        SCOPED_TRACE(program);
        const std::vector<Symbol> symbols = definedSymbols(prefix / program);
        bool hasMain = false;
        for (const Symbol& symbol : symbols) {
            hasMain = hasMain || symbol.name == "main";
            EXPECT_FALSE(testOnly.contains(symbol.name)) << "the test support's " << symbol.name;
            for (const char* hook : kHookNames)
                EXPECT_FALSE(namedIn(symbol.name, hook)) << "a test hook: " << symbol.name;
        }
        EXPECT_TRUE(hasMain) << "no symbol table to look in";
    }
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
