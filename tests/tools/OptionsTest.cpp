/*
 * Checks how the command line of kestavin-frames becomes an Options value, which lines are refused
 * and with what message, and that the manual page keeps up with the help. Accepted lines are
 * compared as whole Options values or by single fields. Refused ones come from a table of BadCase
 * rows, each run as a test of its own that expects a UsageError. The last test reads the manual
 * page from the source tree and looks there for the options and numbers that usage() prints.
 */
#include "tools/frames/Options.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using frames::Options;
using frames::View;

Options parse(std::vector<std::string> arguments)
{
    return frames::parseArguments(arguments);
}

TEST(FramesOptions, DefaultsAreTheWindowsFirstPicture)
{
    // Only outDir is set, so the comparison covers the defaults of the other fields. The checks
    // after it pin the values themselves, since a default changed in Options would change both
    // sides of the comparison.
    Options expected;
    expected.outDir = "pictures";
    EXPECT_EQ(parse({"--out", "pictures"}), expected);
    EXPECT_EQ(expected.alfa, 0);
    EXPECT_EQ(expected.view, View::Charge);
    EXPECT_EQ(expected.ticks, 0);
    // Tests false while --frames is absent. A count of 0 cannot be mistaken for that, as the
    // parser refuses --frames 0.
    EXPECT_FALSE(expected.frames);
    EXPECT_EQ(expected.every, 1);
}

TEST(FramesOptions, ReadsEveryOptionInBothSpellings)
{
    // Each value differs from its default, so an option that was read but not stored would show.
    // The values for ticks, frames and every are also their upper limits.
    Options expected;
    expected.alfa = -120;
    expected.view = View::Field;
    expected.ticks = 10'000'000;
    expected.outDir = "out";
    expected.gifFile = "a.gif";
    expected.frames = 9999;
    expected.every = 1000;
    // The value -120 starts with a dash and must still be taken as the value of --alfa, not as an
    // option.
    EXPECT_EQ(parse({"--alfa", "-120", "--view", "field", "--ticks", "10000000", "--out", "out", "--gif", "a.gif",
                     "--frames", "9999", "--every", "1000"}),
              expected);
    // The same options in reverse order, so the result may not depend on the order either.
    EXPECT_EQ(parse({"--every=1000", "--frames=9999", "--gif=a.gif", "--out=out", "--ticks=10000000",
                     "--view=field", "--alfa=-120"}),
              expected);
}

TEST(FramesOptions, AcceptsTheLimitsThemselves)
{
    // Each line here names a GIF because a line with no output is refused with "nothing to write".
    EXPECT_EQ(parse({"--gif", "a.gif", "--alfa", "3600000"}).alfa, 3'600'000);
    EXPECT_EQ(parse({"--gif", "a.gif", "--alfa", "-3600000"}).alfa, -3'600'000);
    EXPECT_EQ(parse({"--gif", "a.gif", "--frames", "1"}).frames, 1);
    EXPECT_EQ(parse({"--gif", "a.gif", "--view", "charge"}).view, View::Charge);
}

TEST(FramesOptions, HelpNeedsNothingElse)
{
    // No output is named in these three lines, which without the help option would be an error.
    EXPECT_TRUE(parse({"--help"}).help);
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--ticks", "3", "--help"}).help);
}

TEST(FramesOptions, UsageStatesEveryLimit)
{
    const std::string text = frames::usage();
    for (const char* limit : {"3600000", "10000000", "9999", "1000"})
        EXPECT_NE(text.find(limit), std::string::npos) << limit;
    EXPECT_EQ(text.back(), '\n');
}

struct BadCase {
    std::vector<std::string> arguments;
    std::string message; // a part of what the user is told
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// It makes a failing row show its arguments.
void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << testing::PrintToString(c.arguments);
}

class FramesBadArguments : public testing::TestWithParam<BadCase> {};

TEST_P(FramesBadArguments, AreRefusedWithAReasonNamingThem)
{
    try {
        parse(GetParam().arguments);
        // Reached only if parse() returned. An exception of another type is not caught below, and
        // GoogleTest reports it as a failure.
        FAIL() << "accepted";
    } catch (const frames::UsageError& error) {
        // Looks for a part of the message, so the wording around it may change without touching
        // the table.
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos) << error.what();
    }
}

// Rows sit just past a limit where they can: 3600010 is the first multiple of 10 above 3600000, so
// it fails for its size and not for its last digit. The twenty-digit number is beyond 64 bits and
// gets a message of its own. A following option is not taken as a value, so "--ticks --out d"
// lacks one, while "-1" is taken and then refused as negative. The names made from the arguments
// must be unique, so two rows may not have the same arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, FramesBadArguments,
    testing::Values(BadCase{{"--out", "d", "--bogus", "1"}, "unknown option \"--bogus\""},
                    BadCase{{"--out", "d", "-x"}, "unknown option \"-x\""},
                    BadCase{{"--out", "d", "stray"}, "unexpected argument \"stray\""},
                    BadCase{{"--out", "d", "--ticks"}, "--ticks needs a value"},
                    BadCase{{"--ticks", "--out", "d"}, "--ticks needs a value"},
                    BadCase{{"--out=", "--gif", "a.gif"}, "--out needs a value"},
                    BadCase{{"--out", "d", "--alfa", "15"}, "15 is not a multiple of 10"},
                    BadCase{{"--out", "d", "--alfa", "-5"}, "-5 is not a multiple of 10"},
                    BadCase{{"--out", "d", "--alfa", "3600010"}, "over its limit of 3600000"},
                    BadCase{{"--out", "d", "--alfa", "-3600010"}, "over its limit of 3600000"},
                    BadCase{{"--out", "d", "--alfa", "30.0"}, "whole number, not \"30.0\""},
                    BadCase{{"--out", "d", "--ticks", "-1"}, "--ticks cannot be negative"},
                    BadCase{{"--out", "d", "--ticks", "10000001"}, "over its limit of 10000000"},
                    BadCase{{"--out", "d", "--ticks", "99999999999999999999"}, "far over its limit"},
                    BadCase{{"--out", "d", "--ticks", "10x"}, "whole number, not \"10x\""},
                    BadCase{{"--out", "d", "--ticks", "ten"}, "whole number, not \"ten\""},
                    BadCase{{"--out", "d", "--ticks", " 5"}, "whole number, not \" 5\""},
                    BadCase{{"--out", "d", "--ticks", "+5"}, "whole number, not \"+5\""},
                    BadCase{{"--out", "d", "--frames", "0"}, "--frames must be at least 1"},
                    BadCase{{"--out", "d", "--frames", "-3"}, "--frames cannot be negative"},
                    BadCase{{"--out", "d", "--frames", "10000"}, "over its limit of 9999"},
                    BadCase{{"--out", "d", "--frames", "2", "--every", "0"}, "--every must be at least 1"},
                    BadCase{{"--out", "d", "--frames", "2", "--every", "1001"}, "over its limit of 1000"},
                    BadCase{{"--out", "d", "--every", "2"}, "needs --frames"},
                    BadCase{{"--out", "d", "--view", "sideways"}, "charge or field, not \"sideways\""},
                    BadCase{{"--out", "d", "--ticks", "5", "--ticks=6"}, "--ticks is given twice"},
                    BadCase{{"--frames", "5"}, "nothing to write"},
                    BadCase{{}, "nothing to write"}),
    [](const testing::TestParamInfo<BadCase>& info) { return test_support::ArgumentsName(info.param.arguments); });

// `man kestavin-frames` is written by hand; an option or a limit added to
// --help and not to the page would leave the page wrong without a sign.
TEST(FramesManualPage, DocumentsEveryOptionAndLimitOfTheHelp)
{
    // The folder is a string literal set by the build, joined to the path at compile time.
    std::ifstream in(KESTAVIN_SOURCE_DIR "/packaging/man/kestavin-frames.1");
    ASSERT_TRUE(in) << "no packaging/man/kestavin-frames.1";
    std::ostringstream text;
    text << in.rdbuf();
    // roff writes a hyphen in an option as "\-".
    const std::string page = std::regex_replace(text.str(), std::regex(R"(\\-)"), "-");

    // Each option of the help is a line "  --name ..." (or "  -h, --help"); on
    // the page it heads a paragraph, ".TP" and then a line that names it.
    const std::string help = frames::usage();
    std::istringstream lines(help);
    std::string line;
    int options = 0;
    // The whole line must match, beginning with white space, so lines that start at the margin are
    // skipped. Group 1 is the long name alone: "  -h, --help" gives "--help".
    const std::regex option(R"(\s+(?:-[a-z], )?(--[a-z-]+)\b.*)");
    while (std::getline(lines, line)) {
        std::smatch found;
        if (!std::regex_match(line, found, option))
            continue;
        ++options;
        // The name must be on the line right after ".TP", set with .B, .BI or .BR; a short form
        // may come before it, as [^\n]* stays on that line. The closing \b keeps "--out" from
        // being found in a longer word such as "--output".
        const std::regex paragraph("\\.TP\n\\.B[IR]? [^\\n]*" + found[1].str() + "\\b");
        EXPECT_TRUE(std::regex_search(page, paragraph)) << "the manual page has no paragraph for " << found[1];
    }
    // If the layout of the help changed and no line matched, the loop would check nothing and
    // pass; this count makes that fail.
    EXPECT_GE(options, 7) << "the options of --help were not found";

    const std::regex number(R"(\d+)");
    // Takes each run of digits in the help, so a new limit is checked without being listed here.
    // The iterator refers to both help and number, which is why they are named variables that
    // outlive it.
    for (std::sregex_iterator it(help.begin(), help.end(), number), end; it != end; ++it)
        EXPECT_NE(page.find((*it)[0]), std::string::npos) << "the manual page does not give " << (*it)[0];
    // The newline is part of the search, so ".B 1" is not satisfied by a line such as ".B 10".
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n"})
        EXPECT_NE(page.find(status), std::string::npos) << "no exit status " << status;
}

} // namespace
