// The program started the ways a user may start it that leave its standard
// streams unusual, and with libraries that speak on standard error while a
// start succeeds.

#include "support/References.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace e2e;

struct ClosedStreams {
    const char* name;
    const char* redirections; // as the shell's user writes them
    std::vector<int> closed;
};

void PrintTo(const ClosedStreams& c, std::ostream* out) { *out << c.name; }

class ProgramWithStandardStreamsClosed : public testing::TestWithParam<ClosedStreams> {};

// `kestavin 2>&-` (or 0<&-, 1>&-), while Qt has plenty to say on standard
// error: a descriptor the program opens first would be the closed one, and
// what is then read from or written to the standard stream would go to the
// X server. Each closed one must be /dev/null while the window runs, and the
// window must work as with them open.
TEST_P(ProgramWithStandardStreamsClosed, ShowsItsPicturesFollowsClicksAndHasDevNullInTheirPlace)
{
    const References& refs = References::Get();
    Launch launch{{"/bin/sh", "-c", std::string("exec \"$0\" ") + GetParam().redirections, KESTAVIN_PROGRAM},
                  {{{"QT_LOGGING_RULES", "*.debug=true"}}, {}}};
    RunningProgram program(launch);
    ASSERT_TRUE(program.Started()) << program.Problem();
    for (const int descriptor : GetParam().closed) {
        std::error_code error;
        const auto opened = std::filesystem::read_symlink(
            "/proc/" + std::to_string(program.Pid()) + "/fd/" + std::to_string(descriptor), error);
        EXPECT_EQ(opened.string(), "/dev/null") << "descriptor " << descriptor << " " << error.message();
    }
    program.ClickAt(kAlfaPlus);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Image panel;
    while ((panel = program.Look(kImage2)) != refs.velocity10 && std::chrono::steady_clock::now() < deadline)
        Pause(100);
    EXPECT_EQ(panel, refs.velocity10) << "the velocity panel after alfa+: "
                                      << SaveForInspection(panel, std::string("closed-streams-velocity-panel-")
                                                                      + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramWithStandardStreamsClosed,
                         testing::Values(ClosedStreams{"Input", "0<&-", {0}}, ClosedStreams{"Output", "1>&-", {1}},
                                         ClosedStreams{"Error", "2>&-", {2}},
                                         ClosedStreams{"All", "0<&- 1>&- 2>&-", {0, 1, 2}}),
                         [](const testing::TestParamInfo<ClosedStreams>& info) { return info.param.name; });

// What a library writes to standard error while the platform starts is held
// back, for the one line of a start that fails; a start that succeeds passes
// it on as the library wrote it, once.
TEST(ProgramStartThatSucceeds, PassesOnWhatALibrarySaidMeanwhile)
{
    Launch launch{{KESTAVIN_PROGRAM}, {{{"LD_PRELOAD", KESTAVIN_SPEAKING_DISPLAY_LIBRARY}}, {}}};
    RunningProgram program(launch);
    ASSERT_TRUE(program.Started()) << program.Problem();
    const std::string said = "a display library: a word while the display opens\n";
    const std::string output = program.Output();
    const auto at = output.find(said);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(said, at + 1), std::string::npos) << "said twice:\n" << output;
}

} // namespace
