// Preloaded into kestavin-frames by the output tests: records, in the order
// made, the calls that put a file in place (its owner and mode, its syncs,
// its rename, the sync of its folder), each with the path it concerns, one
// a line into the file that KESTAVIN_SYNC_LOG names, then makes the call.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

int logDescriptor()
{
    static const int descriptor = [] {
        const char* name = getenv("KESTAVIN_SYNC_LOG");
        return name ? open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }();
    return descriptor;
}

std::string pathOf(int descriptor)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), path, sizeof path);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "fd " + std::to_string(descriptor);
}

void record(const std::string& line)
{
    const std::string text = line + "\n";
    if (logDescriptor() >= 0 && write(logDescriptor(), text.data(), text.size()) < 0)
        abort(); // a log with holes would prove nothing
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int descriptor)
{
    static const auto call = next<int (*)(int)>("fsync");
    record("fsync " + pathOf(descriptor));
    return call(descriptor);
}

int fdatasync(int descriptor)
{
    static const auto call = next<int (*)(int)>("fdatasync");
    record("fsync " + pathOf(descriptor));
    return call(descriptor);
}

int fchmod(int descriptor, mode_t mode)
{
    static const auto call = next<int (*)(int, mode_t)>("fchmod");
    record("fchmod " + pathOf(descriptor));
    return call(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group)
{
    static const auto call = next<int (*)(int, uid_t, gid_t)>("fchown");
    record("fchown " + pathOf(descriptor));
    return call(descriptor, owner, group);
}

int rename(const char* from, const char* to)
{
    static const auto call = next<int (*)(const char*, const char*)>("rename");
    record(std::string("rename ") + from + " " + to);
    return call(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static const auto call = next<int (*)(int, const char*, int, const char*)>("renameat");
    record(std::string("rename ") + (fromFolder == AT_FDCWD ? "" : pathOf(fromFolder) + "/") + from + " " +
           (toFolder == AT_FDCWD ? "" : pathOf(toFolder) + "/") + to);
    return call(fromFolder, from, toFolder, to);
}

} // extern "C"
