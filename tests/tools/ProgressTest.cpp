// The progress line: what it says, and that it shows on a terminal only.

#include "FramesFixture.h"

#include "tools/frames/Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include <poll.h>
#include <pty.h>

namespace {

using frames_test::Outcome;
using frames_test::ProgramCommand;
using frames_test::ScratchFolder;
using frames_test::runProgram;
using frames_test::shellStatus;
using std::chrono::duration;

struct TextCase {
    std::int64_t done;
    std::int64_t total;
    double seconds; // spent so far
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.done << " of " << c.total << " in " << c.seconds << " s";
}

class ProgressText : public testing::TestWithParam<TextCase> {};

TEST_P(ProgressText, SaysTheShareDoneAndTheTimeLeftAtThePaceSoFar)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(frames::progressText(c.done, c.total, duration<double>(c.seconds)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressText,
    testing::Values(TextCase{0, 100, 0.3, "0% done"}, // no pace yet
                    TextCase{50, 100, 10, "50% done, 10 s left"},
                    TextCase{1, 3, 1, "33% done, 2 s left"},
                    TextCase{2, 3, 0.25, "66% done, 1 s left"}, // a started second counts whole
                    TextCase{10, 100, 10, "10% done, 1 min 30 s left"},
                    TextCase{1, 1000, 10, "0% done, 2 h 46 min left"},
                    TextCase{100, 100, 5, "100% done, 0 s left"}));

/// Everything the program writes on a terminal, read from its master side
/// until the program closes it.
struct TerminalRun {
    int status = -1;
    std::string text;
    double seconds = 0;
};

TerminalRun runOnATerminal(const std::vector<std::string>& arguments)
{
    ProgramCommand command(arguments);
    int terminal = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0)
        command.exec();
    TerminalRun run;
    if (child < 0)
        return run;
    char buffer[4096];
    pollfd readable{terminal, POLLIN, 0};
    // The last writer gone, the master side reads EIO.
    while (poll(&readable, 1, 120'000) == 1) {
        const ssize_t length = read(terminal, buffer, sizeof buffer);
        if (length <= 0)
            break;
        run.text.append(buffer, static_cast<std::size_t>(length));
    }
    int status = 0;
    kill(child, SIGKILL); // a no-op unless it hangs
    waitpid(child, &status, 0);
    run.status = shellStatus(status);
    run.seconds = duration<double>(std::chrono::steady_clock::now() - start).count();
    close(terminal);
    return run;
}

TEST(ProgramProgress, OnATerminalShowsTheShareDoneAndTheTimeLeftThenClearsTheLine)
{
    const ScratchFolder out;
    // About 2 s here; the first line shows after a quarter of a second.
    const TerminalRun run = runOnATerminal({"--ticks", "100000", "--out", out.path().string()});
    ASSERT_EQ(run.status, 0) << run.text;

    // The platform may warn on lines of its own first; progress never ends a line.
    const std::string progress = run.text.substr(run.text.rfind('\n') + 1);
    ASSERT_TRUE(progress.starts_with("\rkestavin-frames: ")) << run.text;

    // What the line shows after each return to its start; the last one is
    // the clearing: spaces only, and the cursor back at the start.
    std::vector<std::string> shown;
    std::istringstream pieces(progress);
    for (std::string piece; std::getline(pieces, piece, '\r');)
        if (!piece.empty())
            shown.push_back(piece);
    ASSERT_GE(shown.size(), 2u) << "an update, then the spaces over it";
    EXPECT_EQ(shown.back().find_first_not_of(' '), std::string::npos) << '"' << shown.back() << '"';
    EXPECT_GE(shown.back().size(), shown[shown.size() - 2].find_last_not_of(' ') + 1) << "covers the last update";
    EXPECT_TRUE(progress.ends_with("\r"));

    const std::regex update("kestavin-frames: [0-9]{1,2}% done(, [0-9]+ s left|, [0-9]+ min [0-9]+ s left)? *");
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
        EXPECT_TRUE(std::regex_match(shown[i], update)) << '"' << shown[i] << '"';
    EXPECT_NE(progress.find(" left"), std::string::npos) << "the time left";
    EXPECT_LE(shown.size() - 1, static_cast<std::size_t>(4 * run.seconds) + 1) << "at most four times a second";
}

TEST(ProgramProgress, NothingWhenStandardErrorIsNotATerminal)
{
    const ScratchFolder out;
    const Outcome run = runProgram({"--ticks", "100000", "--out", out.path().string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("% done"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
