// The program leaves the user's files and settings alone: watched from
// outside while it runs on a display, it opens nothing for writing (beyond
// what the toolkit keeps in its runtime folder) and asks for no environment
// variable of its own. A search of its binary for such names misses a name
// put together at run time; these see what it does.

#include "support/RunningProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// What the program was seen to do in its first two seconds on the screen.
struct Watched {
    std::string problem;            // empty when it started and was watched
    std::string trace;              // strace's log of its file calls
    std::vector<std::string> asked; // environment variables it asked for
};

// Runs the program, as a user starts it, under strace and with the
// interposer that logs its getenv calls, lets it stand two seconds and ends
// it as a session's end would. What only the program is to see (the
// interposer, and `runtime` for its runtime folder, so that the check knows
// it) strace sets in the program's environment alone.
Watched WatchProgram(const std::filesystem::path& folder, const std::filesystem::path& runtime)
{
    Watched watched;
    if (std::string(KESTAVIN_STRACE).empty()) {
        watched.problem = "strace is not installed (scripts/packages-test.txt)";
        return watched;
    }
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::filesystem::path traceLog = folder / "trace.log";
    const std::filesystem::path getenvLog = folder / "getenv.log";
    Launch launch;
    launch.command = {KESTAVIN_STRACE, "-f", "-qq", "-o", traceLog.string(),
                      "-e", "trace=open,openat,openat2,creat,truncate,rename,renameat,renameat2,unlink,unlinkat,"
                            "mkdir,mkdirat",
                      "-E", "LD_PRELOAD=" KESTAVIN_GETENV_LOG_LIBRARY, "-E", "GETENV_LOG=" + getenvLog.string(),
                      "-E", "XDG_RUNTIME_DIR=" + runtime.string(), KESTAVIN_PROGRAM};
    {
        RunningProgram program(launch);
        if (!program.Started()) {
            watched.problem = program.Problem();
            return watched;
        }
        Pause(2000);
    } // SIGTERM to the program and strace, and both waited for
    watched.trace = ReadFile(traceLog);
    std::istringstream names(ReadFile(getenvLog));
    for (std::string name; std::getline(names, name);)
        watched.asked.push_back(name);
    return watched;
}

// The quoted paths of one line of strace's log.
std::vector<std::string> PathsOf(const std::string& line)
{
    std::vector<std::string> paths;
    for (std::size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
        std::string path;
        for (++at; at < line.size() && line[at] != '"'; ++at) {
            if (line[at] == '\\' && at + 1 < line.size())
                ++at;
            path += line[at];
        }
        paths.push_back(path);
    }
    return paths;
}

bool Inside(const std::string& path, const std::filesystem::path& folder)
{
    const std::string root = folder.string();
    return path == root || path.rfind(root + "/", 0) == 0;
}

// The calls of the log that change a file, or open one to change it, on a
// path other than the runtime folder's, /dev/null and a terminal. A call's
// first line carries its arguments (a call another thread interrupts goes on
// in a "resumed" line of its own), and a call counts whether or not it
// succeeded: trying to write is what the program must not do.
std::vector<std::string> WritesOutside(const std::string& trace, const std::vector<std::filesystem::path>& allowed)
{
    static const std::regex call(R"(^\d+\s+(open|openat|openat2|creat|truncate|rename|renameat|renameat2|unlink|unlinkat|mkdir|mkdirat)\()");
    static const std::regex writing(R"(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC)");
    static const std::regex device(R"(^/dev/(null|tty[0-9]*|pts/[0-9]+)$)");
    std::vector<std::string> writes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, call))
            continue;
        const std::string name = match[1];
        if (name.rfind("open", 0) == 0 && !std::regex_search(line, writing))
            continue;
        const std::vector<std::string> paths = PathsOf(line);
        bool harmless = !paths.empty();
        for (const std::string& path : paths) {
            bool ok = std::regex_match(path, device);
            for (const auto& folder : allowed)
                ok = ok || Inside(path, folder);
            harmless = harmless && ok;
        }
        if (!harmless)
            writes.push_back(line);
    }
    return writes;
}

TEST(ProgramOnADisplay, OpensNothingForWritingOutsideItsRuntimeFolder)
{
    TempDir temp;
    const Watched watched = WatchProgram(temp.path(), temp.path() / "runtime");
    ASSERT_EQ(watched.problem, "");
    // The log is of the program itself: it loads its toolkit.
    ASSERT_NE(watched.trace.find("libQt6Core"), std::string::npos) << watched.trace;
    EXPECT_EQ(WritesOutside(watched.trace, {temp.path() / "runtime", temp.path() / "getenv.log"}),
              std::vector<std::string>{})
        << watched.trace;
}

TEST(ProgramOnADisplay, AsksForNoEnvironmentVariableOfItsOwn)
{
    TempDir temp;
    const Watched watched = WatchProgram(temp.path(), temp.path() / "runtime");
    ASSERT_EQ(watched.problem, "");
    // The log is complete: it holds the lookup the platform makes before it
    // starts the toolkit, and the toolkit's own of the display.
    const std::set<std::string> asked(watched.asked.begin(), watched.asked.end());
    ASSERT_TRUE(asked.count("QT_QPA_PLATFORM") && asked.count("DISPLAY"));
    std::set<std::string> own;
    for (const std::string& name : watched.asked) {
        if (name.rfind("KESTAVIN", 0) == 0)
            own.insert(name);
    }
    EXPECT_EQ(own, std::set<std::string>{});
}

// The check itself, on lines of the kinds strace writes.
TEST(ProgramOnADisplay, WritesAreToldFromReadsInTheLog)
{
    const std::vector<std::filesystem::path> allowed = {"/run/u"};
    const std::string trace = "7 openat(AT_FDCWD, \"/etc/fonts/fonts.conf\", O_RDONLY|O_CLOEXEC) = 5\n"
                              "7 openat(AT_FDCWD, \"/dev/null\", O_RDWR) = 13\n"
                              "7 mkdir(\"/run/u\", 0700) = -1 EEXIST (File exists)\n"
                              "8 openat(AT_FDCWD, \"/run/u/x\", O_RDWR|O_CREAT, 0600 <unfinished ...>\n"
                              "8 <... openat resumed>) = 4\n"
                              "7 openat(AT_FDCWD, \"/run/user2/x\", O_WRONLY) = 4\n"
                              "7 openat(AT_FDCWD, \"/home/a/.config/x.conf\", O_WRONLY|O_CREAT|O_TRUNC, 0666) = -1 EACCES\n"
                              "9 openat2(AT_FDCWD, \"/home/a/f\", {flags=O_RDWR, mode=0}, 24) = 4\n"
                              "7 rename(\"/run/u/a\", \"/home/a/b\") = 0\n"
                              "7 unlinkat(AT_FDCWD, \"/home/a/lock\", 0) = 0\n"
                              "7 openat(5, \"relative\", O_WRONLY) = 6\n"
                              "7 +++ killed by SIGTERM +++\n";
    const std::vector<std::string> writes = WritesOutside(trace, allowed);
    const std::vector<std::string> expected = {"/run/user2/x", ".config/x.conf", "openat2", "rename", "unlinkat",
                                               "\"relative\""};
    ASSERT_EQ(writes.size(), expected.size()) << trace;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(writes[i].find(expected[i]), std::string::npos) << writes[i] << " is not about " << expected[i];
}

} // namespace
