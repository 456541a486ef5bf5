// The program's entry in a real program on an X server, with a start-up
// that fails: a build of the program whose form definition names a handler
// the window lacks (made by tests/CMakeLists.txt for this test only). The
// entry's catch must show the failure in a message box, never the window,
// and the program must end with status 0 once the box is closed.

#include "support/References.h"
#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace e2e;

TEST(ProgramEntryOnScreen, AStartUpFailureShowsAMessageBoxAndTheProgramEndsWith0)
{
    TempDir temp;
    XServer x(temp.path());
    const std::filesystem::path runtime = temp.path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    Process program({KESTAVIN_BROKEN_FORM_PROGRAM}, x.ProgramEnvironment(runtime), temp.path() / "program.log");

    const auto box = x.WaitForWindowTitled("Кеставин");
    ASSERT_TRUE(box) << "no message box appeared; the program said:\n" << program.Log();
    const std::string shown = SaveForInspection(x.Screenshot(x.WindowGeometry(*box)), "entry-startup-failure");
    std::printf("the message box: %s\n", shown.c_str());
    EXPECT_TRUE(program.Running()) << "the entry waits until the box is closed";
    for (const WindowId window : x.ViewableWindows())
        EXPECT_NE(x.Title(window), kMainWindowTitle) << "the window must not show after its start-up failed";

    x.PressKey("Return");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (program.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(program.Running()) << "the program did not end when the box was closed";
    EXPECT_EQ(program.ExitStatus(), 0) << program.Log();
}

} // namespace
