#pragma once
// Output files written the way careful tools write them: where the user
// pointed, whole or not at all, keeping what the user set on the file they
// replace.
//
// - A regular file, or a name not yet taken, gets a temporary file in the
//   same folder that replaces it by a rename once everything is written and
//   on the disk; an existing file's mode and owner go over to the new one,
//   and a new file gets the mode the user's umask gives new files.
// - A symbolic link is followed, and its target (present or not) is written
//   that way; the link stays.
// - A FIFO or a character device (a terminal, /dev/null), and the program's
//   own descriptors (/dev/stdout, /dev/stderr, /dev/fd/N), are written in
//   place as streams: there is nothing to rename onto them.
// - A folder, a block device or a socket is refused.
//
// The temporaries are named .kestavin-frames-XXXXXX.tmp and locked for as
// long as their writer lives; the first output into a folder in a run
// removes the ones no live writer holds, left by a run that was killed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace frames {

class SafeOutput {
public:
    /// Opens the output. Throws vcl::Exception naming the file and why.
    explicit SafeOutput(std::string fileName);
    /// Without commit(), removes the temporary and leaves the target alone.
    ~SafeOutput();
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    /// Writes all the bytes or records why not. After a failure it writes
    /// nothing more and returns false; commit() reports the first failure.
    bool write(const void* bytes, std::size_t length);

    /// Puts the file in place: with the mode and owner of the file it
    /// replaces, on the disk, then renamed onto the target, and the folder
    /// on the disk with its new name. Throws vcl::Exception naming the file
    /// and the first failure.
    void commit();

    /// Throws vcl::Exception naming the file, with the first write failure
    /// if there was one, else the reason given.
    [[noreturn]] void fail(const std::string& reason) const;

    /// Makes SIGINT, SIGTERM and SIGHUP remove the temporaries in progress
    /// before the program ends, and makes a reader that goes away from a
    /// stream a write failure (EPIPE) rather than a silent end.
    static void installSignalHandlers();

private:
    [[noreturn]] void failWithErrno() const;
    void keepOwnerAndMode();
    void syncFolder() const;

    std::string fileName_;    ///< as the user gave it, for messages
    std::string targetPath_;  ///< where the file goes, symbolic links followed
    std::string temporary_;   ///< empty when written in place
    int descriptor_ = -1;
    int slot_ = -1;           ///< in the signal handler's table
    int firstError_ = 0;
    bool committed_ = false;
};

/// Fails early, before any drawing, where SafeOutput would refuse the name
/// or has no folder to write into. Throws vcl::Exception.
void checkOutputName(const std::string& fileName);

/// The whole file through a SafeOutput.
void writeWholeFile(const std::string& fileName, std::span<const std::uint8_t> bytes);

} // namespace frames
