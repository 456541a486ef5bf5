// The built kestavin-frames, run as a process, against the program's own
// window driven the same way in this process.

#include "FramesFixture.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using frames_test::DecodedGif;
using frames_test::Outcome;
using frames_test::ScratchFolder;
using frames_test::WindowState;
using frames_test::WindowTest;
using frames_test::messageLine;
using frames_test::runProgram;
using frames_test::samePixels;

std::string referencePicture(const std::string& name)
{
    // KESTAVIN_SOURCE_DIR has to be defined as a string macro by the build. Callers pass the bare
    // picture name, so "velocity-alfa0" becomes .../tests/render/data/velocity-alfa0.png.
    return std::string(KESTAVIN_SOURCE_DIR) + "/tests/render/data/" + name + ".png";
}

struct StateCase {
    const char* name; // the main-view test's reviewed picture of this state, or a new name
    bool reviewed;    // whether tests/render/data holds that picture
    // Drives both sides of the comparison: its arguments() go to the program and openWindow()
    // takes the same value.
    WindowState state;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* out)
{
    *out << c.name;
}

// WindowTest already brings the fixture base, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second testing::Test.
class ProgramPictures : public WindowTest, public testing::WithParamInterface<StateCase> {};

// Runs the program for one state, then brings a window in this process to that state and compares
// the three pictures pixel by pixel. The reviewed pictures are a second, independent check: they
// catch a change that alters program and window alike.
TEST_P(ProgramPictures, AreTheWindowsOwnBitmaps)
{
    const StateCase& c = GetParam();
    const ScratchFolder out;
    std::vector<std::string> arguments = c.state.arguments();
    arguments.insert(arguments.end(), {"--out", out.path().string()});
    const Outcome run = runProgram(arguments);
    // Fatal, because the picture comparisons below have nothing to read if the run failed.
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole listing is compared, so an extra or leftover file fails too. Without --frames the
    // first picture has no number in its name.
    EXPECT_EQ(out.names(), (std::vector<std::string>{"image1.png", "image2.png", "image3.png"}));

    openWindow(c.state);
    EXPECT_TRUE(samePixels(out / "image1.png", image1()));
    EXPECT_TRUE(samePixels(out / "image2.png", image2()));
    EXPECT_TRUE(samePixels(out / "image3.png", image3()));

    // Cases marked false have no file in tests/render/data, so loading one must not be tried for
    // them.
    if (c.reviewed) {
        EXPECT_TRUE(samePixels(out / "image1.png", *vcl::LoadBitmapFromFile(referencePicture(c.name))));
    }
    // The two references are used for every case with alfa 0, whatever its view or tick:
    // charge-tick100 and field-tick1 are held to the same velocity and force pictures.
    if (c.state.alfa == 0) {
        EXPECT_TRUE(samePixels(out / "image2.png", *vcl::LoadBitmapFromFile(referencePicture("velocity-alfa0"))));
        EXPECT_TRUE(samePixels(out / "image3.png", *vcl::LoadBitmapFromFile(referencePicture("force-alfa0"))));
    }
}

std::string caseName(const testing::TestParamInfo<StateCase>& info)
{
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so
    // "charge-alfa-120-tick70" becomes "charge_alfa_120_tick70". Names must still differ after
    // this: two that differ only in '-' against '_' would collide.
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The state's values are alfa, the field view instead of the charge view, and the number of ticks,
// so {-120, false, 70} is the charge view at alfa -120 after 70 ticks.
INSTANTIATE_TEST_SUITE_P(Table, ProgramPictures,
                         testing::Values(StateCase{"charge-first", true, {0, false, 0}},
                                         StateCase{"charge-tick1", true, {0, false, 1}},
                                         StateCase{"charge-tick100", true, {0, false, 100}},
                                         StateCase{"charge-alfa30-tick25", true, {30, false, 25}},
                                         StateCase{"charge-alfa-120-tick70", true, {-120, false, 70}},
                                         StateCase{"field-tick1", true, {0, true, 1}},
                                         StateCase{"field-alfa60-tick140", true, {60, true, 140}},
                                         // The first picture is the constructor's, whatever the view.
                                         StateCase{"field-alfa-10-first", false, {-10, true, 0}},
                                         // Past the particle's wrap at the top of the picture.
                                         StateCase{"field-alfa370-tick250", false, {370, true, 250}}),
                         caseName);

struct FramesCase {
    const char* name;
    WindowState state;
    int frames;
    // Timer events between one frame and the next. It is passed as --every, used to step the
    // window, and expected as the delay of each GIF frame.
    int every;
};

void PrintTo(const FramesCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramFrames : public WindowTest, public testing::WithParamInterface<FramesCase> {};

// Asks for the numbered PNGs and the GIF in one run, then steps a window through the same ticks
// and compares each frame with both. With ticks 0, 6 frames and every 4, the frames stand at ticks
// 0, 4, 8, 12, 16 and 20.
TEST_P(ProgramFrames, PngsAndGifHoldTheWindowsFramesAtTheTimersPace)
{
    const FramesCase& c = GetParam();
    const ScratchFolder out;
    // Placed in the --out folder, so the one listing below accounts for the GIF as well as the
    // PNGs.
    const std::string gifName = out / "motion.gif";
    std::vector<std::string> arguments = c.state.arguments();
    arguments.insert(arguments.end(), {"--frames", std::to_string(c.frames), "--every", std::to_string(c.every),
                                       "--out", out.path().string(), "--gif", gifName});
    const Outcome run = runProgram(arguments);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> expectedNames{"image2.png", "image3.png", "motion.gif"};
    for (int frame = 1; frame <= c.frames; ++frame) {
        // Zero padding to four digits makes alphabetical order equal frame order, which the sort
        // and the indexing below depend on.
        char name[32];
        std::snprintf(name, sizeof name, "image1-%04d.png", frame);
        expectedNames.push_back(name);
    }
    // After sorting, the image1-NNNN names come before image2.png, image3.png and motion.gif, so
    // index frame - 1 is the PNG of that frame.
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(out.names(), expectedNames);

    const DecodedGif gif(gifName);
    // Fatal, since the loop below asks the GIF for each frame by index.
    ASSERT_EQ(gif.frames(), c.frames);
    EXPECT_EQ(gif.loopCount(), 0) << "loops for ever";
    EXPECT_EQ(gif.file().SWidth, 441);
    EXPECT_EQ(gif.file().SHeight, 400);

    openWindow(c.state);
    EXPECT_TRUE(samePixels(out / "image2.png", image2()));
    EXPECT_TRUE(samePixels(out / "image3.png", image3()));
    // Gathers the window's colours over all frames, because the GIF's one colour table is compared
    // with the whole sequence and not with a single picture.
    std::set<std::uint32_t> present;
    for (int frame = 1; frame <= c.frames; ++frame) {
        // The first frame is the starting state itself, so the window is advanced only before the
        // later ones.
        if (frame > 1)
            timer(c.every);
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_TRUE(samePixels(out / expectedNames[static_cast<std::size_t>(frame - 1)], image1()));
        EXPECT_TRUE(samePixels(*gif.frame(frame - 1), image1()));
        EXPECT_EQ(gif.delay(frame - 1), c.every) << "one centisecond a timer event";
        for (int y = 0; y < image1().Height(); ++y)
            for (int x = 0; x < image1().Width(); ++x)
                present.insert(image1().Pixel(x, y));
    }
    // Compared as sets, so order and repeated entries in the table do not matter here, but a
    // missing colour or one that no frame uses fails.
    const auto table = frames_test::tableColours(gif.file());
    EXPECT_EQ(std::set<std::uint32_t>(table.begin(), table.end()), present) << "exactly the colours present";
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramFrames,
                         testing::Values(FramesCase{"helix_from_the_first_picture", {30, false, 0}, 6, 4},
                                         FramesCase{"field_later", {-40, true, 150}, 5, 30}),
                         [](const testing::TestParamInfo<FramesCase>& info) { return info.param.name; });

// With --gif and no --out, the GIF must be the sole file written.
TEST(ProgramGif, OfTheHelixHasFourColoursAndNoPngs)
{
    const ScratchFolder out;
    const Outcome run = runProgram({"--alfa", "30", "--ticks", "1", "--frames", "3", "--gif", out / "helix.gif"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(out.names(), std::vector<std::string>{"helix.gif"});
    const DecodedGif gif(out / "helix.gif");
    const auto table = frames_test::tableColours(gif.file());
    EXPECT_EQ(std::set<std::uint32_t>(table.begin(), table.end()),
              (std::set<std::uint32_t>{0xFFFFFF, 0x000000, 0x0000FF, 0xFF0000}));
    // The set above would hide a repeated entry. The size shows that the table has exactly four
    // entries, with no padding.
    EXPECT_EQ(table.size(), 4u);
}

// Leaves out --alfa, the view and --frames, so it also pins their defaults: the result must equal
// the reviewed charge view at alfa 0 after 100 ticks, as a single frame.
TEST(ProgramGif, WithoutFramesIsTheOnePicture)
{
    const ScratchFolder out;
    const Outcome run = runProgram({"--ticks", "100", "--gif", out / "still.gif"});
    ASSERT_EQ(run.status, 0) << run.err;
    const DecodedGif gif(out / "still.gif");
    ASSERT_EQ(gif.frames(), 1);
    EXPECT_TRUE(samePixels(*gif.frame(0), *vcl::LoadBitmapFromFile(referencePicture("charge-tick100"))));
}

// Bad arguments: told why, shown the usage, nothing written.
class ProgramBadArguments : public testing::TestWithParam<std::vector<std::string>> {};

// Most cases name valid outputs before the bad argument, so a program that began writing before it
// had checked the whole command line would leave something in the folder.
TEST_P(ProgramBadArguments, ExitWithStatus2AndWriteNothing)
{
    const ScratchFolder out;
    std::vector<std::string> arguments = GetParam();
    // The parameter is copied first because the paths are put in place: "@a.gif" becomes a.gif
    // inside this run's scratch folder, and "@" alone stands for the folder itself.
    for (auto& argument : arguments)
        if (argument.starts_with("@"))
            argument = out / argument.substr(1);
    const Outcome run = runProgram(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.starts_with("kestavin-frames: ")) << run.err;
    EXPECT_NE(run.err.find("\nusage: kestavin-frames"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(out.names().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramBadArguments,
    testing::Values(std::vector<std::string>{"--out", "@", "--gif", "@a.gif", "--colour", "red"},
                    std::vector<std::string>{"--out", "@", "--gif", "@a.gif", "--alfa", "25"},
                    std::vector<std::string>{"--out", "@", "--gif", "@a.gif", "--ticks", "-3"},
                    std::vector<std::string>{"--out", "@", "--gif", "@a.gif", "--ticks", "20000000"},
                    std::vector<std::string>{"--out", "@", "--gif", "@a.gif", "--frames", "3", "--every", "2x"},
                    std::vector<std::string>{"--out", "@", "--gif", "@a.gif", "--frames"},
                    std::vector<std::string>{"--frames", "3"}),
    // Named by what follows the outputs: "ticks_minus_3".
    [](const testing::TestParamInfo<std::vector<std::string>>& info) {
        std::vector<std::string> rest = info.param;
        // Drops the four words "--out @ --gif @a.gif" that the cases share. The size is tested
        // first because {"--frames", "3"} has no third element; that case keeps all its words.
        if (rest.size() >= 4 && rest[2] == "--gif")
            rest.erase(rest.begin(), rest.begin() + 4);
        return test_support::ArgumentsName(rest);
    });

// Help that was asked for is a success and goes to standard output, unlike the usage after a bad
// argument, which goes to standard error with status 2.
TEST(ProgramHelp, PrintsTheUsageOnStandardOutput)
{
    const Outcome run = runProgram({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: kestavin-frames")) << run.out;
    EXPECT_EQ(run.err.find("usage"), std::string::npos);
}

// Standard output where the help cannot go, set up in the child as a shell
// does it: `--help > /dev/full`, and `--help >&-`.
void outputToAFullDevice()
{
    // On Linux this device opens normally but refuses every write with ENOSPC, so the failure
    // appears when the help is written or flushed.
    const int full = open("/dev/full", O_WRONLY);
    // Status 126 tells the test that the redirection failed, not the program. _exit leaves the
    // child without flushing stdio buffers copied from the test process.
    if (full < 0 || dup2(full, 1) < 0)
        _exit(126);
    // Descriptor 1 still refers to the device after the duplicate is closed.
    close(full);
}

void outputClosed()
{
    // Writing to a descriptor that is not open fails with EBADF.
    close(1);
}

struct UnwritableHelpCase {
    const char* name;
    // Handed to runProgram to change descriptor 1 in the child, so the test's own output is
    // untouched.
    void (*redirect)();
    int error; // what the message names
};

void PrintTo(const UnwritableHelpCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramHelpUnwritable : public testing::TestWithParam<UnwritableHelpCase> {};

TEST_P(ProgramHelpUnwritable, ExitsWith1AndSaysWhy)
{
    const Outcome run = runProgram({"--help"}, GetParam().redirect);
    // Status 126 comes from outputToAFullDevice where the device cannot be set up, so the case is
    // skipped and not failed.
    if (run.status == 126)
        GTEST_SKIP() << "no /dev/full here";
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(messageLine(run.err), "kestavin-frames: cannot write the help to standard output: " +
                                        std::string(std::strerror(GetParam().error)))
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramHelpUnwritable,
                         testing::Values(UnwritableHelpCase{"full_device", outputToAFullDevice, ENOSPC},
                                         UnwritableHelpCase{"closed", outputClosed, EBADF}),
                         [](const testing::TestParamInfo<UnwritableHelpCase>& info) {
                             return std::string(info.param.name);
                         });

// Outputs that cannot be written: the file named, status 1, no stray file.
struct UnwritableCase {
    const char* name;
    std::vector<std::string> arguments; // "@" starts a path in the scratch folder
    std::string named;                  // the path the message names
    std::string reason;                 // what the message says after it, in part
    std::vector<std::string> left;      // what the scratch folder holds afterwards
    // What is in the way, made before the run; false where it cannot be made here.
    bool (*prepare)(const ScratchFolder&) = nullptr;
};

void PrintTo(const UnwritableCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProgramUnwritable : public testing::TestWithParam<UnwritableCase> {};

// Puts the obstacle in place, runs the program against it, then checks the message and that the
// folder holds just the obstacle.
TEST_P(ProgramUnwritable, ExitsWithStatus1NamingTheFile)
{
    const UnwritableCase& c = GetParam();
    const ScratchFolder scratch;
    // Used for the arguments and for the expected name alike, so the message is matched against
    // the very path the program was given.
    auto inScratch = [&](std::string text) { return text.starts_with("@") ? scratch / text.substr(1) : text; };
    // Has to come before the run. Some obstacles need rights the test may lack, so failing to make
    // one skips the case.
    if (c.prepare && !c.prepare(scratch))
        GTEST_SKIP() << "cannot make what is in the way here: " << std::strerror(errno);
    std::vector<std::string> arguments;
    for (const auto& argument : c.arguments)
        arguments.push_back(inScratch(argument));

    const Outcome run = runProgram(arguments);
    EXPECT_EQ(run.status, 1);
    const std::string message = messageLine(run.err);
    EXPECT_TRUE(message.starts_with("kestavin-frames: cannot write")) << run.err;
    // The quotes and colon pin the whole path. For a link, the name expected is the link given on
    // the command line, not its target.
    EXPECT_NE(message.find("\"" + inScratch(c.named) + "\": "), std::string::npos) << run.err;
    EXPECT_NE(message.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("usage"), std::string::npos);
    EXPECT_EQ(scratch.names(), c.left) << "what was in the way is left, and no temporary file";
    // symlink_status looks at the entry itself without following it. A regular file put in place
    // of a link, folder, socket or device would keep the name and pass the listing, but is caught
    // here.
    for (const auto& name : c.left)
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(scratch / name)))
            << name << " was replaced";
}

bool folderInTheWay(const ScratchFolder& scratch, const std::string& name)
{
    // True only if the folder was newly made, which it is in a fresh scratch folder.
    return std::filesystem::create_directory(scratch / name);
}

bool symbolicLink(const ScratchFolder& scratch, const std::string& name, const std::string& target)
{
    // The target is stored as text and need not exist, which allows links to "missing/b.gif" and
    // the loop a.gif to b.gif to a.gif. A relative target is resolved from the link's own folder.
    return symlink(target.c_str(), (scratch / name).c_str()) == 0;
}

// Nothing can be created beneath /dev/null, even by root, because it is not a folder. In
// png_onto_a_folder just image2.png is blocked, yet the expected listing has no image1.png either:
// one blocked picture must leave none of the others behind.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramUnwritable,
    testing::Values(
        UnwritableCase{"out_under_a_file", {"--out", "/dev/null/x"}, "/dev/null/x", "", {}},
        UnwritableCase{"out_missing", {"--out", "@missing"}, "@missing", "no such folder", {}},
        UnwritableCase{"gif_under_a_file", {"--gif", "/dev/null/x.gif"}, "/dev/null/x.gif", "", {}},
        UnwritableCase{"gif_in_a_missing_folder", {"--gif", "@missing/a.gif"}, "@missing/a.gif", "no folder", {}},
        UnwritableCase{"gif_onto_a_folder", {"--gif", "@a.gif"}, "@a.gif", "it is a folder", {"a.gif"},
                       [](const ScratchFolder& s) { return folderInTheWay(s, "a.gif"); }},
        UnwritableCase{"png_onto_a_folder", {"--out", "@"}, "@image2.png", "it is a folder", {"image2.png"},
                       [](const ScratchFolder& s) { return folderInTheWay(s, "image2.png"); }},
        UnwritableCase{"gif_onto_a_link_to_a_folder", {"--gif", "@a.gif"}, "@a.gif", "it is a folder",
                       {"a.gif", "sub"},
                       [](const ScratchFolder& s) { return folderInTheWay(s, "sub") && symbolicLink(s, "a.gif", "sub"); }},
        UnwritableCase{"gif_onto_a_link_into_a_missing_folder", {"--gif", "@a.gif"}, "@a.gif", "no folder",
                       {"a.gif"}, [](const ScratchFolder& s) { return symbolicLink(s, "a.gif", "missing/b.gif"); }},
        UnwritableCase{"gif_onto_a_loop_of_links", {"--gif", "@a.gif"}, "@a.gif", std::strerror(ELOOP),
                       {"a.gif", "b.gif"},
                       [](const ScratchFolder& s) { return symbolicLink(s, "a.gif", "b.gif") && symbolicLink(s, "b.gif", "a.gif"); }},
        UnwritableCase{"gif_onto_a_socket", {"--gif", "@a.gif"}, "@a.gif", "neither a file", {"a.gif"},
                       [](const ScratchFolder& s) {
                           const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
                           sockaddr_un address{};
                           address.sun_family = AF_UNIX;
                           std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (s / "a.gif").c_str());
                           // Binding to a path creates the socket's entry in the folder. A
                           // listener of -1 makes this fail, and the case is then skipped.
                           const bool bound = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
                           // Closing the descriptor does not remove the entry, so the socket is
                           // still in the way when the program runs.
                           close(listener);
                           return bound;
                       }},
        // Only root may make device nodes; major 0 has no device behind it.
        UnwritableCase{"gif_onto_a_block_device", {"--gif", "@a.gif"}, "@a.gif", "block device", {"a.gif"},
                       [](const ScratchFolder& s) { return mknod((s / "a.gif").c_str(), S_IFBLK | 0600, makedev(0, 0)) == 0; }},
        UnwritableCase{"gif_onto_a_descriptor_not_open", {"--gif", "/dev/fd/999"}, "/dev/fd/999",
                       "descriptor 999 is not open", {}}),
    [](const testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

} // namespace
