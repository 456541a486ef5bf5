#pragma once
// Child processes for the end-to-end tests: the X server, the program, and
// the command-line tools. Every child runs in a process group of its own and
// dies with the test program, so nothing outlives a test, however it ends.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

/// Changes to the environment a child starts with.
struct Environment {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
};

/// A child process running alongside the test; killed (its whole group) and
/// reaped when the object goes.
class Process {
public:
    /// Starts argv[0] (a path) with the test's environment changed by `env`;
    /// standard output and error go to `logFile`. Extra descriptor
    /// `keepFd`, if not -1, stays open in the child.
    Process(const std::vector<std::string>& argv, const Environment& env, const std::filesystem::path& logFile,
            int keepFd = -1);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }
    bool Running();
    /// The status the child exited with once Running() has seen it end;
    /// -1 while it runs or when a signal ended it.
    int ExitStatus() const { return exitStatus_; }
    /// What the child has written so far.
    std::string Log() const;

private:
    int pid_ = -1;
    bool reaped_ = false;
    int exitStatus_ = -1;
    std::filesystem::path logFile_;
};

struct CommandResult {
    int exitStatus = -1; // -1 when the command did not exit normally
    std::string output;  // standard output and error together
};

/// Runs a command to its end (at most `timeoutSeconds`), in `workDir` when
/// given.
CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& env = {},
                         const std::filesystem::path& workDir = {}, int timeoutSeconds = 300);

/// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, const std::string& text);

} // namespace e2e
