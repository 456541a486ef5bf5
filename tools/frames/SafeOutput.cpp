#include "SafeOutput.h"

#include "vcl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frames {

namespace {

// .kestavin-frames-XXXXXX.tmp, the Xs mkstemps' letters and digits.
constexpr std::string_view kTemporaryPrefix = ".kestavin-frames-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandom = 6;

// The kernel follows at most 40 symbolic links in one path; so do we.
constexpr int kMaxLinks = 40;

[[noreturn]] void cannotWrite(const std::string& fileName, const std::string& reason)
{
    throw vcl::Exception("cannot write \"" + fileName + "\": " + reason);
}

std::string folderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// The temporaries in progress, for the signal handler, which may touch
// nothing but these. More than one output is never open at once today.
constexpr int kPendingSlots = 4;
char pendingNames[kPendingSlots][PATH_MAX];
volatile std::sig_atomic_t pendingInUse[kPendingSlots];

/// The slot that now holds the name, or -1 when none does; such a
/// temporary is left to the next run's sweep.
int rememberPending(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (int slot = 0; slot < kPendingSlots; ++slot)
        if (!pendingInUse[slot]) {
            std::memcpy(pendingNames[slot], name.c_str(), name.size() + 1);
            pendingInUse[slot] = 1;
            return slot;
        }
    return -1;
}

void forgetPending(int slot)
{
    if (slot >= 0)
        pendingInUse[slot] = 0;
}

extern "C" void removePendingAndDie(int signalNumber)
{
    for (int slot = 0; slot < kPendingSlots; ++slot)
        if (pendingInUse[slot])
            unlink(pendingNames[slot]);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

bool isTemporaryName(std::string_view name)
{
    if (name.size() != kTemporaryPrefix.size() + kTemporaryRandom + kTemporarySuffix.size() ||
        !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix))
        return false;
    const std::string_view random = name.substr(kTemporaryPrefix.size(), kTemporaryRandom);
    return std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Removes the temporary if it is a regular file of this user that no live
/// writer holds: a writer keeps its lock from creation to rename, and the
/// kernel drops it when the writer dies, however it dies.
void removeIfStale(int folder, const char* name)
{
    struct stat named{};
    // Opening anything but a regular file could have effects of its own.
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != geteuid())
        return;
    const int descriptor = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    struct stat opened{};
    struct stat stillNamed{};
    if (fstat(descriptor, &opened) == 0 && sameFile(opened, named) && flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folder, name, &stillNamed, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(stillNamed, opened))
        unlinkat(folder, name, 0);
    close(descriptor);
}

/// Once a run for each folder written into: its stale temporaries.
void sweepOnce(const std::string& folder)
{
    static std::set<std::pair<dev_t, ino_t>> swept;
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return; // creating the temporary will say why
    struct stat status{};
    DIR* entries = nullptr;
    if (fstat(descriptor, &status) != 0 || !swept.insert({status.st_dev, status.st_ino}).second ||
        !(entries = fdopendir(descriptor))) {
        close(descriptor);
        return;
    }
    while (const dirent* entry = readdir(entries))
        if (isTemporaryName(entry->d_name))
            removeIfStale(dirfd(entries), entry->d_name);
    closedir(entries);
}

/// A new temporary in the folder, locked, or -1 with errno set.
int createTemporary(const std::string& folder, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = (std::filesystem::path(folder) /
                (std::string(kTemporaryPrefix) + std::string(kTemporaryRandom, 'X') + std::string(kTemporarySuffix)))
                   .string();
        const int descriptor = mkostemps(name.data(), static_cast<int>(kTemporarySuffix.size()), O_CLOEXEC);
        if (descriptor < 0)
            return -1;
        // Another run's sweep may have taken the file for stale between its
        // creation and the lock; then its name is gone, and we start again.
        // Where the file system has no locks, no sweep can remove it either.
        struct stat opened{};
        struct stat named{};
        const bool locked = flock(descriptor, LOCK_EX) == 0;
        if (!locked || (fstat(descriptor, &opened) == 0 && stat(name.c_str(), &named) == 0 && sameFile(opened, named)))
            return descriptor;
        close(descriptor);
    }
    errno = EEXIST;
    return -1;
}

mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

/// A chmod or chown that the file system does not support (a FAT stick)
/// leaves the file as it comes rather than failing the picture.
bool unsupported(int error)
{
    return error == EPERM || error == EOPNOTSUPP;
}

/// /dev/fd/N and /proc/self/fd/N (where /dev/stdout leads): the program's
/// own descriptor N, which is written as it stands, at its own offset.
std::optional<int> ownDescriptor(std::string_view path)
{
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (!path.starts_with(prefix))
            continue;
        const std::string_view digits = path.substr(prefix.size());
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoi(std::string(digits));
    }
    return std::nullopt;
}

struct Target {
    enum class Kind { File, Stream, Descriptor };
    Kind kind = Kind::File;
    std::string path; ///< File: what the rename replaces; Stream: what is opened
    int descriptor = -1;
};

std::string linkTarget(const std::string& link, const std::string& fileName)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0)
        cannotWrite(fileName, std::strerror(errno));
    if (static_cast<std::size_t>(length) == target.size())
        cannotWrite(fileName, std::strerror(ENAMETOOLONG));
    target.resize(static_cast<std::size_t>(length));
    if (target.starts_with("/"))
        return target;
    return (std::filesystem::path(folderOf(link)) / target).string();
}

/// Where the output goes, its symbolic links followed one by one.
Target resolve(const std::string& fileName)
{
    std::string path = fileName;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (const auto descriptor = ownDescriptor(path))
            return {Target::Kind::Descriptor, path, *descriptor};
        struct stat status{};
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                cannotWrite(fileName, std::strerror(errno));
            const std::string folder = folderOf(path);
            struct stat folderStatus{};
            if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
                cannotWrite(fileName, "there is no folder \"" + folder + "\"");
            return {Target::Kind::File, path};
        }
        switch (status.st_mode & S_IFMT) {
        case S_IFLNK:
            path = linkTarget(path, fileName);
            continue;
        case S_IFREG:
            return {Target::Kind::File, path};
        case S_IFIFO:
        case S_IFCHR:
            return {Target::Kind::Stream, path};
        case S_IFDIR:
            cannotWrite(fileName, "it is a folder");
        case S_IFBLK:
            cannotWrite(fileName, "it is a block device, which this program never writes over");
        default:
            cannotWrite(fileName, "it is neither a file, a FIFO nor a character device");
        }
    }
    cannotWrite(fileName, std::strerror(ELOOP));
}

/// The program's descriptor, duplicated so that closing the output leaves
/// it open.
int duplicateForWriting(const std::string& fileName, int descriptor)
{
    const int flags = fcntl(descriptor, F_GETFL);
    const std::string number = std::to_string(descriptor);
    if (flags < 0)
        cannotWrite(fileName, "the program's descriptor " + number + " is not open");
    if ((flags & O_ACCMODE) == O_RDONLY)
        cannotWrite(fileName, "the program's descriptor " + number + " is open for reading only");
    const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (duplicate < 0)
        cannotWrite(fileName, std::strerror(errno));
    return duplicate;
}

} // namespace

SafeOutput::SafeOutput(std::string fileName) : fileName_(std::move(fileName))
{
    const Target target = resolve(fileName_);
    switch (target.kind) {
    case Target::Kind::Descriptor:
        descriptor_ = duplicateForWriting(fileName_, target.descriptor);
        break;
    case Target::Kind::Stream:
        descriptor_ = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        break;
    case Target::Kind::File: {
        targetPath_ = target.path;
        const std::string folder = folderOf(targetPath_);
        sweepOnce(folder);
        std::string name;
        descriptor_ = createTemporary(folder, name);
        if (descriptor_ >= 0) {
            temporary_ = std::move(name);
            slot_ = rememberPending(temporary_);
        }
        break;
    }
    }
    if (descriptor_ < 0)
        failWithErrno();
}

SafeOutput::~SafeOutput()
{
    if (descriptor_ >= 0)
        close(descriptor_);
    if (!temporary_.empty() && !committed_)
        unlink(temporary_.c_str());
    forgetPending(slot_);
}

bool SafeOutput::write(const void* bytes, std::size_t length)
{
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (firstError_ == 0 && length > 0) {
        const ssize_t written = ::write(descriptor_, next, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error means a full device.
            firstError_ = written < 0 ? errno : ENOSPC;
            break;
        }
        next += written;
        length -= static_cast<std::size_t>(written);
    }
    return firstError_ == 0;
}

void SafeOutput::commit()
{
    if (firstError_ != 0)
        fail("");
    if (!temporary_.empty()) {
        // Its owner and mode, then its data, on the disk before its name
        // replaces the old file's, so that a crash leaves either the old
        // file or the whole new one as it is meant to be.
        keepOwnerAndMode();
        if (fsync(descriptor_) != 0)
            failWithErrno();
        // Renamed while still open and locked, so that no sweep can take the
        // finished file for stale.
        if (std::rename(temporary_.c_str(), targetPath_.c_str()) != 0)
            failWithErrno();
        committed_ = true;
        forgetPending(std::exchange(slot_, -1));
        // The new name is in the folder, which goes to the disk on its own.
        syncFolder();
    }
    committed_ = true;
    if (close(std::exchange(descriptor_, -1)) != 0)
        failWithErrno();
}

void SafeOutput::syncFolder() const
{
    const int folder = open(folderOf(targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        failWithErrno();
    // Some file systems cannot sync a folder (EINVAL): there the rename is
    // as lasting as they make it.
    const int synced = fsync(folder) == 0 || errno == EINVAL ? 0 : errno;
    close(folder);
    if (synced != 0) {
        errno = synced;
        failWithErrno();
    }
}

void SafeOutput::keepOwnerAndMode()
{
    struct stat existing{};
    if (stat(targetPath_.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
        // mkstemps makes the file private; a new picture gets the usual permissions.
        if (fchmod(descriptor_, 0666 & ~currentUmask()) != 0 && !unsupported(errno))
            failWithErrno();
        return;
    }
    // The owner first: a chown clears the set-id bits that the chmod restores.
    if (fchown(descriptor_, existing.st_uid, existing.st_gid) != 0) {
        if (!unsupported(errno))
            failWithErrno();
        // Not ours to give away; the group may still be ours to keep.
        if (fchown(descriptor_, static_cast<uid_t>(-1), existing.st_gid) != 0 && !unsupported(errno))
            failWithErrno();
    }
    struct stat written{};
    if (fstat(descriptor_, &written) != 0)
        failWithErrno();
    mode_t mode = existing.st_mode & 07777;
    // Under another owner or group, a set-id bit would grant what the user never did.
    if (written.st_uid != existing.st_uid)
        mode &= ~mode_t{S_ISUID};
    if (written.st_gid != existing.st_gid)
        mode &= ~mode_t{S_ISGID};
    if (fchmod(descriptor_, mode) != 0 && !unsupported(errno))
        failWithErrno();
}

void SafeOutput::fail(const std::string& reason) const
{
    cannotWrite(fileName_, firstError_ != 0 ? std::strerror(firstError_) : reason);
}

void SafeOutput::failWithErrno() const
{
    fail(std::strerror(errno));
}

void SafeOutput::installSignalHandlers()
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        // One the program was started ignoring stays ignored: nohup's
        // hangup, a background job's Ctrl-C.
        struct sigaction current{};
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        std::signal(signalNumber, removePendingAndDie);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

void checkOutputName(const std::string& fileName)
{
    const Target target = resolve(fileName);
    if (target.kind == Target::Kind::Descriptor)
        close(duplicateForWriting(fileName, target.descriptor));
}

void writeWholeFile(const std::string& fileName, std::span<const std::uint8_t> bytes)
{
    SafeOutput output(fileName);
    output.write(bytes.data(), bytes.size());
    output.commit();
}

} // namespace frames
