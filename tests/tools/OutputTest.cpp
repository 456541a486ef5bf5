// Where the built kestavin-frames puts its files: a full disk, links,
// streams and special files in the way, what an overwritten file keeps,
// and the temporaries a killed run leaves.

#include "FramesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>

#include <linux/capability.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

using frames_test::DecodedGif;
using frames_test::Outcome;
using frames_test::RunningProgram;
using frames_test::ScratchFolder;
using frames_test::contents;
using frames_test::messageLine;
using frames_test::runProgram;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

std::vector<std::string> inFolder(const std::vector<std::string>& arguments, const ScratchFolder& folder)
{
    std::vector<std::string> placed;
    for (const auto& argument : arguments)
        placed.push_back(argument.starts_with("@") ? folder / argument.substr(1) : argument);
    return placed;
}

/// Every hidden name under the folder, at any depth: temporaries.
std::vector<std::string> hiddenNames(const fs::path& folder)
{
    std::vector<std::string> hidden;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with("."))
            hidden.push_back(fs::relative(entry.path(), folder).string());
    return hidden;
}

void writeText(const std::string& fileName, const std::string& text)
{
    std::ofstream(fileName, std::ios::binary) << text;
}

bool isRoot()
{
    return geteuid() == 0;
}

// ---------------------------------------------------------------- full disk

/// A tmpfs of 100 KiB mounted on a scratch folder, unmounted when dropped.
class SmallDisk {
public:
    SmallDisk()
    {
        if (mount("none", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=100k,mode=0755") == 0)
            mounted_ = true;
        else
            error_ = errno;
    }
    ~SmallDisk()
    {
        if (mounted_ && umount2(folder_.path().c_str(), 0) != 0)
            umount2(folder_.path().c_str(), MNT_DETACH); // still busy: gone once the last user lets go
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    std::string whyNot() const { return std::strerror(error_); }
    const ScratchFolder& folder() const { return folder_; }

    /// Fills the disk with a file named "filler" but for about `room` bytes.
    void fillLeaving(off_t room) const
    {
        const int filler = open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(filler, 0) << std::strerror(errno);
        const std::vector<char> page(4096, 'x');
        off_t written = 0;
        while (::write(filler, page.data(), page.size()) == static_cast<ssize_t>(page.size()))
            written += static_cast<off_t>(page.size());
        EXPECT_EQ(ftruncate(filler, std::max<off_t>(0, written - room)), 0);
        close(filler);
    }

private:
    const ScratchFolder folder_; // first in, last out: the mount goes before the folder
    bool mounted_ = false;
    int error_ = 0;
};

struct FullDiskCase {
    const char* name;
    off_t room; // bytes left free on the disk
    std::vector<std::string> arguments;
};

void PrintTo(const FullDiskCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(ProgramFullDisk, ExitsWith1NamingTheFileAndLeavesOnlyWholeFiles)
{
    const FullDiskCase& c = GetParam();
    const SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.whyNot()
                     << "): the full-disk cases run in a mount namespace, scripts/in-mount-namespace";
    disk.fillLeaving(c.room);

    // The same export where there is room, for what whole files hold.
    const ScratchFolder roomy;
    ASSERT_EQ(runProgram(inFolder(c.arguments, roomy)).status, 0);

    const Outcome run = runProgram(inFolder(c.arguments, disk.folder()));
    EXPECT_EQ(run.status, 1) << run.err;
    std::smatch named;
    const std::string message = messageLine(run.err);
    ASSERT_TRUE(std::regex_match(message, named,
                                 std::regex("kestavin-frames: cannot write \"(.+)\": " +
                                            std::string(std::strerror(ENOSPC)))))
        << run.err;
    EXPECT_EQ(fs::path(named[1].str()).parent_path(), disk.folder().path()) << message;
    EXPECT_FALSE(fs::exists(named[1].str())) << "the file that did not fit is not there";

    EXPECT_EQ(hiddenNames(disk.folder().path()), std::vector<std::string>{}) << "no temporary is left";
    for (const auto& name : disk.folder().names()) {
        if (name == "filler")
            continue;
        SCOPED_TRACE(name);
        EXPECT_FALSE(contents(disk.folder() / name).empty());
        EXPECT_TRUE(contents(disk.folder() / name) == contents(roomy / name)) << "whole, as where there is room";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFullDisk,
    testing::Values(FullDiskCase{"pngs_with_no_room", 0, {"--alfa", "30", "--out", "@"}},
                    FullDiskCase{"gif_with_no_room", 0, {"--alfa", "30", "--gif", "@a.gif"}},
                    // Room for the panels and a few frames (3.7 KB each), not for 200.
                    FullDiskCase{"png_frames_running_out", 40 * 1024, {"--alfa", "30", "--frames", "200", "--out", "@"}},
                    FullDiskCase{"gif_running_out", 40 * 1024, {"--alfa", "30", "--frames", "200", "--gif", "@a.gif"}}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// ------------------------------------------- what is in the way of a file

enum class Format { Png, Gif };

void PrintTo(Format format, std::ostream* out)
{
    *out << (format == Format::Png ? "PNG" : "GIF");
}

/// The program writing image1.png into the scratch folder, as a PNG
/// (`--out`, with image2.png and image3.png beside it) or as a GIF.
std::vector<std::string> writingImage1(Format format, const ScratchFolder& scratch)
{
    if (format == Format::Png)
        return {"--out", scratch.path().string()};
    return {"--gif", scratch / "image1.png"};
}

/// Whether the file holds the window's first main view in the format.
testing::AssertionResult holdsThePicture(Format format, const std::string& fileName)
{
    try {
        if (format == Format::Gif) {
            const DecodedGif gif(fileName);
            if (gif.frames() == 1 && gif.file().SWidth == 441 && gif.file().SHeight == 400)
                return testing::AssertionSuccess();
            return testing::AssertionFailure() << fileName << " is not the one picture";
        }
        const auto bitmap = vcl::LoadBitmapFromFile(fileName);
        if (bitmap->Width() == 441 && bitmap->Height() == 400)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << fileName << " is " << bitmap->Width() << " x " << bitmap->Height();
    } catch (const std::exception& error) {
        return testing::AssertionFailure() << error.what();
    }
}

std::string formatName(const testing::TestParamInfo<Format>& info)
{
    return info.param == Format::Png ? "png" : "gif";
}

struct LinkCase {
    const char* name;
    // What is at image1.png before the run: a file, links, a subfolder.
    void (*prepare)(const ScratchFolder&);
    const char* writtenTo; // where the picture lands, in the scratch folder
};

void PrintTo(const LinkCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramTargets : public testing::TestWithParam<std::tuple<LinkCase, Format>> {};

TEST_P(ProgramTargets, TheFileOrTheLinksTargetIsReplacedWholeAndTheLinksStay)
{
    const auto& [c, format] = GetParam();
    const ScratchFolder scratch;
    c.prepare(scratch);
    std::vector<std::pair<fs::path, fs::path>> links;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
        if (entry.is_symlink())
            links.emplace_back(entry.path(), fs::read_symlink(entry.path()));

    const Outcome run = runProgram(writingImage1(format, scratch));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch / c.writtenTo)));
    EXPECT_TRUE(holdsThePicture(format, scratch / c.writtenTo));
    for (const auto& [link, target] : links) {
        EXPECT_TRUE(fs::is_symlink(link)) << link << " was replaced";
        EXPECT_EQ(fs::read_symlink(link), target);
    }
    EXPECT_EQ(hiddenNames(scratch.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramTargets,
    testing::Combine(
        testing::Values(
            LinkCase{"new_name", [](const ScratchFolder&) {}, "image1.png"},
            LinkCase{"existing_file", [](const ScratchFolder& s) { writeText(s / "image1.png", "old"); },
                     "image1.png"},
            LinkCase{"link_to_a_file",
                     [](const ScratchFolder& s) {
                         writeText(s / "real.png", "old");
                         fs::create_symlink("real.png", s / "image1.png");
                     },
                     "real.png"},
            LinkCase{"absolute_link_to_a_file",
                     [](const ScratchFolder& s) {
                         writeText(s / "real.png", "old");
                         fs::create_symlink(s / "real.png", s / "image1.png");
                     },
                     "real.png"},
            LinkCase{"dangling_link_into_a_subfolder",
                     [](const ScratchFolder& s) {
                         fs::create_directory(s / "sub");
                         fs::create_symlink("sub/new.png", s / "image1.png");
                     },
                     "sub/new.png"},
            // Each link's target is relative to the link's own folder.
            LinkCase{"chain_of_relative_links",
                     [](const ScratchFolder& s) {
                         fs::create_directory(s / "sub");
                         fs::create_symlink("sub/hop", s / "image1.png");
                         fs::create_symlink("../real.png", s / "sub/hop");
                         writeText(s / "real.png", "old");
                     },
                     "real.png"}),
        testing::Values(Format::Png, Format::Gif)),
    [](const testing::TestParamInfo<std::tuple<LinkCase, Format>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Format::Png ? "_png" : "_gif");
    });

// -------------------------------------------------- what the file keeps

/// In the child before the program starts: root without the right to give
/// files away, as a user who may not keep another's ownership.
void withoutChown()
{
    if (prctl(PR_CAPBSET_DROP, CAP_CHOWN, 0, 0, 0) != 0)
        _exit(126);
}

class ProgramOverwriting : public testing::TestWithParam<Format> {};

TEST_P(ProgramOverwriting, KeepsTheModeOfTheFileReplaced)
{
    const ScratchFolder scratch;
    writeText(scratch / "image1.png", "old");
    ASSERT_EQ(chmod((scratch / "image1.png").c_str(), 0640), 0);
    const Outcome run = runProgram(writingImage1(GetParam(), scratch));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(holdsThePicture(GetParam(), scratch / "image1.png"));
    struct stat replaced{};
    ASSERT_EQ(stat((scratch / "image1.png").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
}

TEST_P(ProgramOverwriting, AsRootKeepsTheOwnerAndTheSetIdBits)
{
    if (!isRoot())
        GTEST_SKIP() << "only root may keep another user's ownership";
    const ScratchFolder scratch;
    writeText(scratch / "image1.png", "old");
    ASSERT_EQ(chown((scratch / "image1.png").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod((scratch / "image1.png").c_str(), 06750), 0);
    const Outcome run = runProgram(writingImage1(GetParam(), scratch));
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat replaced{};
    ASSERT_EQ(stat((scratch / "image1.png").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, kNobody);
    EXPECT_EQ(replaced.st_gid, kNogroup);
    EXPECT_EQ(replaced.st_mode & 07777, 06750u);
}

TEST_P(ProgramOverwriting, WhereTheOwnerCannotBeKeptDropsOnlyTheSetIdBits)
{
    if (!isRoot())
        GTEST_SKIP() << "needs another user's file in a folder of ours, which only root can make";
    const ScratchFolder scratch;
    writeText(scratch / "image1.png", "old");
    ASSERT_EQ(chown((scratch / "image1.png").c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(chmod((scratch / "image1.png").c_str(), 06754), 0);
    const Outcome run = runProgram(writingImage1(GetParam(), scratch), withoutChown);
    if (run.status == 126)
        GTEST_SKIP() << "cannot drop the right to chown files here";
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat replaced{};
    ASSERT_EQ(stat((scratch / "image1.png").c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_uid, 0u) << "the writer's own";
    EXPECT_EQ(replaced.st_mode & 07777, 0754u) << "a set-id bit under another owner would grant what no one did";
}

INSTANTIATE_TEST_SUITE_P(Formats, ProgramOverwriting, testing::Values(Format::Png, Format::Gif), formatName);

/// The umask the next program started runs under (set in the child).
mode_t childUmask = 022;

void underChildUmask()
{
    umask(childUmask);
}

struct UmaskCase {
    const char* name;
    mode_t umask;
    mode_t mode; // of a new picture
};

void PrintTo(const UmaskCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramNewFile : public testing::TestWithParam<std::tuple<UmaskCase, Format>> {};

// A new picture is made like any new file the user makes: readable by
// others unless the user's umask says otherwise.
TEST_P(ProgramNewFile, GetsTheModeTheUsersUmaskGivesANewFile)
{
    const auto& [c, format] = GetParam();
    const ScratchFolder scratch;
    childUmask = c.umask;
    const Outcome run = runProgram(writingImage1(format, scratch), underChildUmask);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& name : scratch.names()) {
        struct stat made{};
        ASSERT_EQ(stat((scratch / name).c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, c.mode) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramNewFile,
    testing::Combine(testing::Values(UmaskCase{"umask_022", 022, 0644}, UmaskCase{"umask_002", 002, 0664},
                                     UmaskCase{"umask_027", 027, 0640}, UmaskCase{"umask_077", 077, 0600}),
                     testing::Values(Format::Png, Format::Gif)),
    [](const testing::TestParamInfo<std::tuple<UmaskCase, Format>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Format::Png ? "_png" : "_gif");
    });

// -------------------------------------------- how a file is put in place

/// The calls that put files in place, as the program made them (one a
/// line: "fsync PATH", "fchmod PATH", "fchown PATH", "rename FROM TO").
std::vector<std::string> callsPuttingFilesInPlace(const std::vector<std::string>& arguments, Outcome& run)
{
    const ScratchFolder logFolder;
    const std::string log = logFolder / "calls";
    // Under the sanitizers the preloaded library comes before their runtime.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    run = runProgram(arguments, nullptr,
                     {"LD_PRELOAD=" KESTAVIN_SYNC_LOG_LIBRARY, "KESTAVIN_SYNC_LOG=" + log,
                      std::string("ASAN_OPTIONS=verify_asan_link_order=0:") + (sanitizerOptions ? sanitizerOptions : "")});
    std::vector<std::string> calls;
    std::istringstream lines(contents(log));
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line);
    return calls;
}

std::ptrdiff_t positionOf(const std::vector<std::string>& calls, const std::string& call)
{
    const auto found = std::find(calls.begin(), calls.end(), call);
    return found == calls.end() ? -1 : found - calls.begin();
}

struct CommitCase {
    const char* name;
    Format format;
    bool replacing; // image1.png is there before, of another mode
};

void PrintTo(const CommitCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramCommit : public testing::TestWithParam<CommitCase> {};

// What a crash or a power cut may leave: the old file, or the whole new one
// with its mode and owner, under its name. So the temporary gets its mode
// and owner, then goes to the disk, then takes the name, and then the
// folder, which holds the name, goes to the disk.
TEST_P(ProgramCommit, SetsModeAndOwnerThenSyncsThenRenamesThenSyncsTheFolder)
{
    const CommitCase& c = GetParam();
    const ScratchFolder scratch;
    if (c.replacing) {
        writeText(scratch / "image1.png", "old");
        ASSERT_EQ(chmod((scratch / "image1.png").c_str(), 0640), 0);
    }
    Outcome run;
    const std::vector<std::string> calls = callsPuttingFilesInPlace(writingImage1(c.format, scratch), run);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string all;
    for (const auto& call : calls)
        all += "  " + call + "\n";
    SCOPED_TRACE("the calls:\n" + all);

    const std::vector<std::string> written = scratch.names();
    ASSERT_FALSE(written.empty());
    for (const auto& name : written) {
        SCOPED_TRACE(name);
        const std::string target = scratch / name;
        const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.starts_with("rename ") && call.ends_with(" " + target);
        });
        ASSERT_NE(renamed, calls.end()) << "no rename onto the file";
        const std::ptrdiff_t rename = renamed - calls.begin();
        const std::string temporary = renamed->substr(7, renamed->size() - 7 - target.size() - 1);
        const std::ptrdiff_t sync = positionOf(calls, "fsync " + temporary);
        EXPECT_GE(sync, 0) << "the data never went to the disk";
        EXPECT_LT(sync, rename) << "renamed before its data was on the disk";
        EXPECT_GE(positionOf(calls, "fchmod " + temporary), 0) << "its mode was never set";
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] == "fchmod " + temporary || calls[i] == "fchown " + temporary) {
                EXPECT_LT(static_cast<std::ptrdiff_t>(i), sync) << calls[i] << " after the sync: a crash between "
                                                                    "them leaves the file with the temporary's mode";
            }
        }
        EXPECT_TRUE(std::find(renamed, calls.end(), "fsync " + scratch.path().string()) != calls.end())
            << "the folder, which holds the new name, never went to the disk after the rename";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramCommit,
                         testing::Values(CommitCase{"new_pngs", Format::Png, false},
                                         CommitCase{"png_replacing_a_file", Format::Png, true},
                                         CommitCase{"new_gif", Format::Gif, false},
                                         CommitCase{"gif_replacing_a_file", Format::Gif, true}),
                         [](const testing::TestParamInfo<CommitCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- streams

/// A child process that opens the FIFO, reads it to its end and copies
/// what it read into a file; killed if it is still waiting at the end.
class FifoReader {
public:
    FifoReader(const std::string& fifo, const std::string& copy)
    {
        child_ = fork();
        if (child_ == 0) {
            const int in = open(fifo.c_str(), O_RDONLY);
            const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            char buffer[4096];
            ssize_t length = 0;
            while (in >= 0 && (length = read(in, buffer, sizeof buffer)) > 0)
                if (::write(out, buffer, static_cast<std::size_t>(length)) != length)
                    _exit(1);
            _exit(in >= 0 && length == 0 ? 0 : 1);
        }
    }
    ~FifoReader()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    /// Whether it read the FIFO to its end within a few seconds.
    bool finished()
    {
        for (int wait = 0; wait < 500; ++wait) {
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t child_ = -1;
};

class ProgramStreams : public testing::TestWithParam<Format> {};

TEST_P(ProgramStreams, AFifoIsWrittenForItsReaderAndStays)
{
    const ScratchFolder scratch;
    const ScratchFolder copies;
    ASSERT_EQ(mkfifo((scratch / "image1.png").c_str(), 0600), 0);
    FifoReader reader(scratch / "image1.png", copies / "read");
    const Outcome run = runProgram(writingImage1(GetParam(), scratch));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(reader.finished()) << "nothing was written into the FIFO";
    EXPECT_TRUE(fs::is_fifo(scratch / "image1.png")) << "the FIFO was replaced";
    EXPECT_TRUE(holdsThePicture(GetParam(), copies / "read"));
    EXPECT_EQ(hiddenNames(scratch.path()), std::vector<std::string>{});
}

TEST_P(ProgramStreams, ACharacterDeviceIsWrittenIntoAndStays)
{
    // A null device of our own where root may make one and use it here
    // (a folder may forbid devices); else the system's, when writing a GIF.
    const ScratchFolder scratch;
    std::string device = scratch / "image1.png";
    const bool ownNode = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 && [&] {
        const int opened = open(device.c_str(), O_WRONLY);
        return opened >= 0 && close(opened) == 0;
    }();
    if (!ownNode) {
        fs::remove(device);
        if (GetParam() == Format::Png)
            GTEST_SKIP() << "cannot make a device node in the output folder here";
        device = "/dev/null";
    }
    struct stat before{};
    ASSERT_EQ(stat(device.c_str(), &before), 0);
    const std::vector<std::string> arguments =
        GetParam() == Format::Png ? writingImage1(Format::Png, scratch) : std::vector<std::string>{"--gif", device};
    const Outcome run = runProgram(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat after{};
    ASSERT_EQ(stat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode)) << device << " was replaced";
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(hiddenNames(scratch.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, ProgramStreams, testing::Values(Format::Png, Format::Gif), formatName);

TEST(ProgramStandardOutput, TakesTheGifAsAStream)
{
    const ScratchFolder scratch;
    const Outcome run = runProgram({"--alfa", "30", "--frames", "3", "--gif", "/dev/stdout"});
    ASSERT_EQ(run.status, 0) << run.err;
    writeText(scratch / "out.gif", run.out);
    const DecodedGif gif(scratch / "out.gif");
    EXPECT_EQ(gif.frames(), 3);
}

/// The pipe the next program started writes its standard output into.
int childOutput[2] = {-1, -1};

/// In the child: standard output into the pipe, and SIGPIPE as a shell
/// gives it, whatever the test program does with it.
void outputIntoThePipe()
{
    dup2(childOutput[1], 1);
    close(childOutput[0]);
    close(childOutput[1]);
    signal(SIGPIPE, SIG_DFL);
}

// `kestavin-frames --gif /dev/stdout | head -c1`: the reader leaves after
// one byte, and the program must say that it could not write the rest.
TEST(ProgramStandardOutput, AReaderThatGoesAwayEndsTheExportWith1AndAMessage)
{
    ASSERT_EQ(pipe(childOutput), 0);
    // The smallest pipe, so that the GIF cannot fit in it before the reader leaves.
    fcntl(childOutput[1], F_SETPIPE_SZ, 4096);
    RunningProgram exporting({"--alfa", "30", "--frames", "30", "--gif", "/dev/stdout"}, outputIntoThePipe);
    close(childOutput[1]);
    char first = 0;
    EXPECT_EQ(read(childOutput[0], &first, 1), 1);
    close(childOutput[0]);
    const Outcome run = exporting.finish();
    EXPECT_EQ(run.status, 1) << (run.status > 128 ? "killed by signal " + std::to_string(run.status - 128) : run.err);
    EXPECT_EQ(messageLine(run.err),
              "kestavin-frames: cannot write \"/dev/stdout\": " + std::string(std::strerror(EPIPE)))
        << run.err;
}

// ---------------------------------------------------------- temporaries

TEST(ProgramTemporaries, StaleOnesOfItsOwnNameGoAndNothingElseDoes)
{
    const ScratchFolder scratch;
    writeText(scratch / ".kestavin-frames-St4le1.tmp", "left by a killed run");
    // A live writer's, locked as the program locks its own.
    writeText(scratch / ".kestavin-frames-L1ve00.tmp", "being written");
    const int live = open((scratch / ".kestavin-frames-L1ve00.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(flock(live, LOCK_EX), 0);
    std::vector<std::string> kept = {".kestavin-frames-L1ve00.tmp"};
    for (const char* lookalike : {".kestavin-frames-AbC12.tmp", ".kestavin-frames-AbC1234.tmp",
                                  ".kestavin-frames-AbC_12.tmp", "kestavin-frames-AbC123.tmp",
                                  ".kestavin-frames-AbC123.tmp~", ".kestavin-frames-AbC123.png", ".image1.png.AbC123"}) {
        writeText(scratch / lookalike, "someone else's");
        kept.push_back(lookalike);
    }
    fs::create_directory(scratch / ".kestavin-frames-F0lder.tmp");
    writeText(scratch / "linked", "the link's target");
    fs::create_symlink("linked", scratch / ".kestavin-frames-L1nk00.tmp");
    kept.insert(kept.end(), {".kestavin-frames-F0lder.tmp", "linked", ".kestavin-frames-L1nk00.tmp"});
    if (isRoot()) {
        writeText(scratch / ".kestavin-frames-N0body.tmp", "another user's");
        ASSERT_EQ(chown((scratch / ".kestavin-frames-N0body.tmp").c_str(), kNobody, kNogroup), 0);
        kept.push_back(".kestavin-frames-N0body.tmp");
    }

    const Outcome run = runProgram({"--out", scratch.path().string()});
    close(live);
    ASSERT_EQ(run.status, 0) << run.err;
    kept.insert(kept.end(), {"image1.png", "image2.png", "image3.png"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(scratch.names(), kept);
}

/// Waits until an export's temporary in the folder holds data; false if
/// none did within two minutes.
bool caughtWriting(const ScratchFolder& scratch)
{
    for (int wait = 0; wait < 12'000; ++wait) {
        for (const auto& name : hiddenNames(scratch.path())) {
            std::error_code gone; // renamed at the end, if the export was quicker than us
            if (fs::file_size(scratch / name, gone) > 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ProgramInterrupted : public testing::TestWithParam<int> {};

// Ctrl-C, a kill, a closed terminal: the program ends as the signal ends
// it, and takes its unfinished temporary with it.
TEST_P(ProgramInterrupted, InTheMiddleOfAGifEndsByTheSignalAndLeavesNoTemporary)
{
    const ScratchFolder scratch;
    // Long enough to be caught writing: encoding 3000 frames takes seconds.
    RunningProgram exporting({"--alfa", "30", "--frames", "3000", "--gif", scratch / "a.gif"});
    ASSERT_TRUE(caughtWriting(scratch)) << "the export never started its GIF";
    kill(exporting.pid(), GetParam());
    EXPECT_EQ(exporting.finish().status, 128 + GetParam());
    EXPECT_EQ(scratch.names(), std::vector<std::string>{}) << "the temporary is left, or a GIF appeared";
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramInterrupted, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM"
                                                                                                        : "SIGHUP");
                         });

// Under nohup the hangup was ignored before the program started, and stays
// ignored: the export goes on until something else ends it.
TEST(ProgramInterruptedUnderNohup, IgnoresTheHangupAndEndsByTheNextSignal)
{
    const ScratchFolder scratch;
    RunningProgram exporting({"--alfa", "30", "--frames", "3000", "--gif", scratch / "a.gif"},
                             [] { std::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(caughtWriting(scratch)) << "the export never started its GIF";
    kill(exporting.pid(), SIGHUP);
    // A hangup it took would end it at once; looked at without reaping it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    siginfo_t ended{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(exporting.pid()), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(ended.si_pid, 0) << "the hangup ended it";
    kill(exporting.pid(), SIGTERM);
    EXPECT_EQ(exporting.finish().status, 128 + SIGTERM);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{});
}

TEST(ProgramTemporaries, AKilledExportsTemporaryIsGoneAfterTheNextRun)
{
    const ScratchFolder scratch;
    {
        RunningProgram exporting({"--alfa", "30", "--frames", "3000", "--gif", scratch / "a.gif"});
        ASSERT_TRUE(caughtWriting(scratch)) << "the export never started its GIF";
        kill(exporting.pid(), SIGKILL);
        EXPECT_EQ(exporting.finish().status, 128 + SIGKILL);
    }
    ASSERT_EQ(hiddenNames(scratch.path()).size(), 1u) << "the killed export leaves its temporary";

    const Outcome next = runProgram({"--gif", scratch / "b.gif"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"b.gif"});
}

} // namespace
