// The program started the ways a user may start it that leave its standard
// streams unusual.

#include "support/References.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace e2e;

// `kestavin 2>&-`, while Qt has plenty to say on standard error: nothing
// it says may reach the X server (a descriptor opened first would be 2),
// and the window must work as with standard error open.
TEST(ProgramWithStandardErrorClosed, ShowsItsPicturesAndFollowsClicks)
{
    const References& refs = References::Get();
    Launch launch{{"/bin/sh", "-c", "exec \"$0\" 2>&-", KESTAVIN_PROGRAM}, {{{"QT_LOGGING_RULES", "*.debug=true"}}, {}}};
    RunningProgram program(launch);
    ASSERT_TRUE(program.Started()) << program.Problem();
    program.ClickAt(kAlfaPlus);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Image panel;
    while ((panel = program.Look(kImage2)) != refs.velocity10 && std::chrono::steady_clock::now() < deadline)
        Pause(100);
    EXPECT_EQ(panel, refs.velocity10) << "the velocity panel after alfa+: "
                                      << SaveForInspection(panel, "stderr-closed-velocity-panel");
}

} // namespace
