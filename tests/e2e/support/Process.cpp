/*
 * Starts child processes and makes sure they end, and holds the small file helpers the tests
 * share. Process and RunCommand both resolve the program's name, open a place for its output and
 * hand over to Spawn, which forks, rewires the descriptors and executes. Process leaves the child
 * running and writes to a log file; RunCommand reads a pipe until the child ends or its time is
 * up. Both signal the child's group as well as the child, so helpers it started go with it.
 */
#include "Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

// Inherited entries named in `unset` or `set` are left out, then the `set` pairs are appended. A
// name in both lists therefore ends up set, and a replaced variable does not appear twice with its
// old value.
std::vector<std::string> ChildEnvironment(const Environment& env)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const std::string& u : env.unset)
            drop = drop || u == name;
        for (const auto& [n, v] : env.set)
            drop = drop || n == name;
        if (!drop)
            result.push_back(entry);
    }
    for (const auto& [n, v] : env.set)
        result.push_back(n + "=" + v);
    return result;
}

// Forks a child in a group of its own that the kernel kills when the test
// program dies, even by a signal that leaves no time for clean-up.
int Spawn(const std::vector<std::string>& argv, const Environment& env, int outFd, int keepFd,
          const std::filesystem::path& workDir)
{
    if (argv.empty())
        throw std::invalid_argument("no command");
    // The argument and environment arrays are built before the fork, so the child need not
    // allocate memory for them. They point into `argv` and `envStrings`, which must stay unchanged
    // until execve, and both end with the null pointer it requires.
    std::vector<std::string> envStrings = ChildEnvironment(env);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        // The kernel ties this signal to the thread that forked, so a child started from a
        // short-lived thread would die with that thread.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between the fork and prctl, no signal would ever come; the changed
        // parent id reveals that case.
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        // The copies made by dup2 lose the close-on-exec flag, so output survives execve although
        // `outFd` itself was opened with that flag.
        dup2(outFd, 1);
        dup2(outFd, 2);
        // Keeps the test's other descriptors out of the child, where an inherited pipe end could
        // hold off end-of-file for its reader. `keepFd` keeps its number, which the child may have
        // been told on its command line; -1 matches nothing.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        // execve does not search PATH, hence ResolveProgram in the callers. It returns only on
        // failure; standard error is already `outFd`, so the message lands in the log or the
        // captured output. _exit skips the exit handlers inherited from the test program.
        execve(args[0], args.data(), envp.data());
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid); // also here, so that the group exists before we ever signal it
    return pid;
}

void KillGroup(int pid)
{
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
}

// Waits for the child for at most `seconds`; true when it has been reaped.
bool WaitFor(int pid, int seconds, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which counts as reaped; `status`
        // is then not filled in.
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Searches the test's own PATH, not one given in an Environment. A name with a slash is returned
// as it is; a name found nowhere is returned unchanged too, so that execve fails and the child
// reports it.
std::string ResolveProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

} // namespace

Process::Process(const std::vector<std::string>& argv, const Environment& env, const std::filesystem::path& logFile,
                 int keepFd)
    : logFile_(logFile)
{
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        throw std::runtime_error("cannot write " + logFile.string());
    std::vector<std::string> resolved = argv;
    resolved[0] = ResolveProgram(resolved[0]);
    try {
        pid_ = Spawn(resolved, env, out, keepFd, {});
    } catch (...) {
        close(out);
        throw;
    }
    // The child has its own copies by now. Log() opens the file by name, so it can read while the
    // child is still writing.
    close(out);
}

Process::~Process()
{
    // After reaping, the process number may belong to someone else, so it must not be signalled
    // again.
    if (pid_ <= 0 || reaped_)
        return;
    KillGroup(pid_);
    int status = 0;
    // The child gets five seconds to end on SIGTERM. After SIGKILL the wait can block, since that
    // signal cannot be ignored.
    if (!WaitFor(pid_, 5, &status)) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    kill(-pid_, SIGKILL); // whatever the child left behind in its group
}

// Also does the reaping: `exitStatus_` changes here and nowhere else, so ExitStatus() stays -1
// until a call to this has seen the child end.
bool Process::Running()
{
    if (reaped_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        kill(-pid_, SIGKILL);
        return false;
    }
    return true;
}

std::string Process::Log() const { return ReadFile(logFile_); }

CommandResult RunCommand(const std::vector<std::string>& argv, const Environment& env,
                         const std::filesystem::path& workDir, int timeoutSeconds)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::vector<std::string> resolved = argv;
    resolved[0] = ResolveProgram(resolved[0]);
    int pid = -1;
    try {
        pid = Spawn(resolved, env, fds[1], -1, workDir);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    close(fds[1]);
    // With a blocking read the loop could not look at the deadline. Reading while the command runs
    // also matters: a child that fills the pipe would otherwise wait for ever to write more.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);

    CommandResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    bool done = false;
    char buffer[4096];
    while (!done) {
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            result.output.append(buffer, static_cast<std::size_t>(n));
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            // The kill must come before the blocking waitpid. `exitStatus` keeps its -1, and the
            // note in the output tells a timeout from a crash.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.output += "\n(killed after " + std::to_string(timeoutSeconds) + " s)";
            close(fds[0]);
            return result;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Collects what was written between the last read and the child's end. It stops at an empty
    // pipe, so a helper still holding the other end cannot block it.
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    kill(-pid, SIGKILL);
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    return result;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the unique letters over the X's in place, so `pattern` holds the real folder
    // name afterwards. An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestavin-e2e-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives "" and no exception, so callers cannot tell it from an empty
// one.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace e2e
