// The manual pages as man and groff show them: in the C locale of a minimal
// system, where man formats for plain ASCII, and in a UTF-8 locale; and what
// `man kestavin` says about the program against what the program reads.

#include "support/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace e2e;
namespace fs = std::filesystem;

const fs::path kPages = KESTAVIN_SOURCE_DIR "/packaging/man";

/// The environment of a system with only `locale`, and a terminal 80
/// columns wide.
Environment InLocale(const std::string& locale)
{
    return {{{"LC_ALL", locale}, {"LANG", locale}, {"MANWIDTH", "80"}},
            {"LANGUAGE", "LC_CTYPE", "LC_MESSAGES", "MANOPT", "MANPAGER", "PAGER", "MAN_KEEP_FORMATTING"}};
}

struct Rendering {
    const char* name;
    const char* locale;
    std::vector<std::string> command; // the page's path follows
};

void PrintTo(const Rendering& rendering, std::ostream* out)
{
    *out << rendering.name;
}

const Rendering kRenderings[] = {
    // man writes the page to standard output; only its warnings are kept.
    {"ManInTheCLocale", "C", {"sh", "-c", "exec man --warnings -l \"$1\" >/dev/null", "man"}},
    {"ManInAUtf8Locale", "C.UTF-8", {"sh", "-c", "exec man --warnings -l \"$1\" >/dev/null", "man"}},
    // groff on its own, without man's preconv in front of it.
    {"GroffForAscii", "C", {"groff", "-man", "-Tascii", "-ww", "-z"}},
    {"GroffForUtf8", "C", {"groff", "-man", "-Tutf8", "-ww", "-z"}},
};

class ManualPageRendering : public testing::TestWithParam<std::tuple<const char*, Rendering>> {};

TEST_P(ManualPageRendering, GivesNoWarning)
{
    const auto& [page, rendering] = GetParam();
    std::vector<std::string> command = rendering.command;
    command.push_back((kPages / page).string());
    const CommandResult result = RunCommand(command, InLocale(rendering.locale));
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

INSTANTIATE_TEST_SUITE_P(Table, ManualPageRendering,
                         testing::Combine(testing::Values("kestavin.1", "kestavin-frames.1"),
                                          testing::ValuesIn(kRenderings)),
                         [](const auto& info) {
                             std::string page = std::get<0>(info.param);
                             page = std::regex_replace(page.substr(0, page.find('.')), std::regex("-"), "_");
                             return page + "_" + std::get<1>(info.param).name;
                         });

std::string ManPage(const std::string& page, const std::string& locale)
{
    const CommandResult result = RunCommand({"man", "-l", (kPages / page).string()}, InLocale(locale));
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    return result.output;
}

// The menu's names are Cyrillic: shown as they are where the terminal can
// show them, spelt in Latin letters where it cannot, never left blank.
TEST(ManualPage, ShowsTheMenusRussianNamesInEveryLocale)
{
    const std::string utf8 = ManPage("kestavin.1", "C.UTF-8");
    for (const char* name : {"Варианты", "Неподвижное", "Справка", "О программе"})
        EXPECT_NE(utf8.find(name), std::string::npos) << name << " in\n" << utf8;
    const std::string ascii = ManPage("kestavin.1", "C");
    for (const char* name : {"Varianty", "Nepodvizhnoe", "Spravka", "O programme"})
        EXPECT_NE(ascii.find(name), std::string::npos) << name << " in\n" << ascii;
}

// Every variable the page's ENVIRONMENT section names is one the program's
// code reads (by name, in quotes); a setting taken out of the program must
// leave the page with it.
TEST(ManualPage, NamesOnlyEnvironmentVariablesTheProgramReads)
{
    const std::string page = ReadFile(kPages / "kestavin.1");
    const std::size_t start = page.find(".SH ENVIRONMENT\n");
    ASSERT_NE(start, std::string::npos) << "no ENVIRONMENT section";
    const std::size_t end = page.find(".SH ", start + 1);
    const std::string section = page.substr(start, end - start);
    std::set<std::string> variables;
    const std::regex named(R"(\n\.B[IR]? ([A-Z][A-Z0-9_]+)\b)");
    for (std::sregex_iterator it(section.begin(), section.end(), named), last; it != last; ++it)
        variables.insert((*it)[1]);
    ASSERT_GE(variables.size(), 2u) << section;

    std::string code;
    for (const char* folder : {"ui", "vcl", "model", "render"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KESTAVIN_SOURCE_DIR) / folder))
            if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
                code += ReadFile(entry.path());
    for (const std::string& variable : variables)
        EXPECT_NE(code.find('"' + variable + '"'), std::string::npos)
            << "the manual page names " << variable << ", which the program does not read";
}

} // namespace
