#include "MainWindowFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

using ui_test::MainWindowTest;
using ui_test::OwnFolder;
using ui_test::reference;
using ui_test::samePixels;
using namespace vcl;
namespace t = vcl::drive;

TEST_F(MainWindowTest, WindowIsBuiltFromItsDefinition)
{
    EXPECT_EQ(t::WindowTitle(*Form1), "Кеставин1.0");
    EXPECT_EQ(Form1->Color(), clWhite);
    EXPECT_EQ(Form1->Width(), 696);
    EXPECT_EQ(Form1->Height(), 480);
    // The classic frame takes 4 pixels a side, the caption and the menu bar 19 each.
    const t::Rect client = t::ClientArea(*Form1);
    EXPECT_EQ(client.width, 688);
    EXPECT_EQ(client.height, 434);
    EXPECT_GT(client.top, 0) << "the client area lies below the menu bar";

    const struct {
        TControl* control;
        t::Rect place;
    } controls[] = {
        {Form1->Image1, {8, 8, 441, 400}},   {Form1->Image2, {472, 24, 180, 140}},
        {Form1->Image3, {472, 176, 180, 33}}, {Form1->BitBtn1, {488, 288, 65, 33}},
        {Form1->BitBtn2, {592, 288, 65, 33}},
    };
    for (const auto& c : controls)
        EXPECT_EQ(t::ControlArea(*c.control), c.place) << c.control->Name;

    EXPECT_EQ(Form1->Label1->Caption(), "alfa=");
    EXPECT_EQ(Form1->Label2->Caption(), "0");
    EXPECT_EQ(Form1->BitBtn1->Caption(), "alfa -");
    EXPECT_EQ(Form1->BitBtn2->Caption(), "alfa+");
    EXPECT_EQ(Form1->Timer1->Interval(), 10);
    EXPECT_TRUE(Form1->Timer1->Enabled());
}

TEST_F(MainWindowTest, LabelsUseA19PixelSerifAndSizeThemselvesToTheirText)
{
    for (TLabel* label : {Form1->Label1, Form1->Label2}) {
        EXPECT_EQ(t::FontPixelSize(*label), 19) << label->Name;
        // Times New Roman is served by its metric twin.
        EXPECT_EQ(t::FontFamily(*label), "Liberation Serif") << label->Name;
        const t::Rect place = t::ControlArea(*label);
        EXPECT_EQ(place.top, 248);
        EXPECT_NEAR(place.height, 21, 1) << label->Name;
    }
    EXPECT_EQ(t::ControlArea(*Form1->Label1).left, 536);
    EXPECT_NEAR(t::ControlArea(*Form1->Label1).width, 37, 3);
    EXPECT_NEAR(t::ControlArea(*Form1->Label2).width, 9, 1);
    Form1->BitBtn1Click(nullptr);
    EXPECT_GT(t::ControlArea(*Form1->Label2).width, 9) << "\"-10\" is wider than \"0\"";
}

TEST_F(MainWindowTest, FirstPictureIsTheFieldSceneWithoutTheParticle)
{
    EXPECT_TRUE(samePixels(mainView(), *reference("charge-first")));
    EXPECT_TRUE(samePixels(*Form1->Image2->Bitmap(), *reference("velocity-alfa0")));
    EXPECT_TRUE(samePixels(*Form1->Image3->Bitmap(), *reference("force-alfa0")));
}

TEST_F(MainWindowTest, FirstPictureIsTheStationaryChargeSceneWhateverTheMode)
{
    delete Form1;
    Model.mode = StationaryField;
    Application->CreateForm(&Form1);
    EXPECT_TRUE(samePixels(mainView(), *reference("charge-first")));
}

TEST_F(MainWindowTest, TimerEventAdvancesTheModelAndDrawsAFrame)
{
    Form1->Timer1Timer(Form1->Timer1);
    EXPECT_EQ(Model.gridShift, -118.0f);
    EXPECT_TRUE(samePixels(mainView(), *reference("charge-tick1")));
    for (int i = 1; i < 100; ++i)
        Form1->Timer1Timer(Form1->Timer1);
    EXPECT_TRUE(samePixels(mainView(), *reference("charge-tick100")));
}

TEST_F(MainWindowTest, PlanesComeBackAfter121TimerEvents)
{
    Form1->Timer1Timer(nullptr);
    const auto first = std::make_unique<TBitmap>(441, 400);
    for (int y = 0; y < 400; ++y)
        std::copy_n(mainView().ScanLine(y), 441, first->ScanLine(y));
    for (int i = 0; i < 121; ++i)
        Form1->Timer1Timer(nullptr);
    EXPECT_TRUE(samePixels(mainView(), *first));
}

TEST_F(MainWindowTest, AnyModeButOneDrawsTheStationaryFieldView)
{
    for (const int mode : {0, 2, 7, -1}) {
        Model = MotionModel{};
        Model.initDerived();
        Model.mode = mode;
        Form1->Timer1Timer(nullptr);
        EXPECT_TRUE(samePixels(mainView(), *reference("field-tick1"))) << "mode " << mode;
    }
}

TEST_F(MainWindowTest, RealTimerRedrawsTheMainViewThroughTheEventLoop)
{
    ASSERT_TRUE(t::ShowAndActivate(*Form1));
    const float before = Model.gridShift;
    StartRecording(*Form1->Image1->Canvas);
    t::ProcessEvents(300);
    const std::vector<CanvasCall> calls = StopRecording(*Form1->Image1->Canvas);
    EXPECT_NE(Model.gridShift, before);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, CanvasCall::Rectangle) << "every event starts a frame with the clear";
    int frames = 0;
    for (const CanvasCall& c : calls)
        frames += c.op == CanvasCall::Rectangle;
    EXPECT_GE(frames, 2) << "the picture changes from one timer event to the next";
}

/// Runs the program as a separate process and gives its exit status and standard error.
struct ProcessResult {
    int status = -1;
    bool signalled = false;
    std::string stderrText;
};

ProcessResult runProgram(const std::string& environment, const OwnFolder& folder)
{
    const std::string errFile = folder / "stderr.txt";
    const std::string command = "env " + environment + " '" + KESTAVIN_PROGRAM + "' 2>'" + errFile + "' </dev/null";
    const int raw = std::system(command.c_str());
    ProcessResult result;
    if (WIFEXITED(raw))
        result.status = WEXITSTATUS(raw);
    // env(1) reports a child's death by signal as 128 + signal.
    result.signalled = WIFSIGNALED(raw) || result.status > 128;
    std::ifstream in(errFile);
    EXPECT_TRUE(in.is_open()) << "standard error was not captured in " << errFile;
    std::stringstream text;
    text << in.rdbuf();
    result.stderrText = text.str();
    return result;
}

struct Start {
    const char* name;
    std::string environment; // for env(1); {runtime} is a private runtime folder
    std::vector<std::string> says;
    std::vector<std::string> saysNot = {}; // Qt's remarks that are no cause of the failure
};

std::ostream& operator<<(std::ostream& out, const Start& start) { return out << start.name; }

class ProgramStart : public ::testing::TestWithParam<Start> {};

/// The command that runs the rest in a mount namespace of its own where
/// /tmp is read-only (scripts/in-mount-namespace: any user may make one),
/// or "" where no such namespace can be made here. The bind takes what is
/// mounted under /tmp along (--rbind): in a user namespace a bind that would
/// uncover what another mount hides is refused.
std::string withReadOnlyTmp()
{
    const std::string command = KESTAVIN_SOURCE_DIR "/scripts/in-mount-namespace sh -c 'mount --rbind /tmp /tmp && "
                                "mount -o remount,bind,ro /tmp && exec \"$0\" \"$@\"' ";
    static const bool possible =
        std::system((command + "sh -c '! touch /tmp/kestavin-read-only-probe || { rm -f /tmp/kestavin-read-only-probe; "
                               "false; }' 2>/dev/null").c_str()) == 0;
    return possible ? command : "";
}

void ExpectsTheOneLineOfTheStart(const Start& start, bool readOnlyTmp)
{
    const OwnFolder folder;
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::string environment = "-u XDG_SESSION_TYPE " + start.environment;
    if (const auto at = environment.find("{runtime}"); at != std::string::npos)
        environment.replace(at, 9, runtime);
    if (readOnlyTmp)
        environment = "-- " + withReadOnlyTmp() + "env " + environment;

    const ProcessResult result = runProgram(environment, folder);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(std::count(result.stderrText.begin(), result.stderrText.end(), '\n'), 1) << result.stderrText;
    EXPECT_THAT(result.stderrText, ::testing::StartsWith("kestavin: cannot open a window: "));
    for (const std::string& part : start.says)
        EXPECT_THAT(result.stderrText, ::testing::HasSubstr(part));
    for (const std::string& part : start.saysNot)
        EXPECT_THAT(result.stderrText, ::testing::Not(::testing::HasSubstr(part)));
    if (start.environment.find("QT_QPA_PLATFORM=") != std::string::npos) {
        EXPECT_THAT(result.stderrText, ::testing::HasSubstr("QT_QPA_PLATFORM"));
        EXPECT_THAT(result.stderrText, ::testing::Not(::testing::HasSubstr("no display")));
    }
}

TEST_P(ProgramStart, WithoutAUsablePlatformSaysWhatFailedInOneLineAndExits1)
{
    ExpectsTheOneLineOfTheStart(GetParam(), false);
}

// A program that writes no file needs no writable /tmp, not even for what
// the libraries under the platform say while it starts.
TEST_P(ProgramStart, WithTmpReadOnlySaysTheSameOneLine)
{
    ASSERT_NE(withReadOnlyTmp(), "") << "cannot make /tmp read-only in a mount namespace here: "
                                        "scripts/in-mount-namespace needs unshare (util-linux) and, as a user, "
                                        "user namespaces (sysctl user.max_user_namespaces)";
    ExpectsTheOneLineOfTheStart(GetParam(), true);
}

struct GivingUp {
    const char* name;
    const char* how; // KESTAVIN_FAILING_DISPLAY
    int status;      // as the shell gives it
};

std::ostream& operator<<(std::ostream& out, const GivingUp& givingUp) { return out << givingUp.name; }

class ProgramStartGivenUp : public ::testing::TestWithParam<GivingUp> {};

// A library under the platform that writes its complaint to standard error
// itself and then ends the process, while the platform starts: whatever
// the program does with standard error meanwhile, the complaint reaches it
// as it would without the program in between.
TEST_P(ProgramStartGivenUp, ByALibraryLeavesTheLibrarysComplaintOnStandardError)
{
    // Under the sanitizers the preloaded library comes before their runtime,
    // and a process that a library ends in the middle of the start has leaks.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string environment =
        std::string("-u WAYLAND_DISPLAY -u XDG_SESSION_TYPE QT_QPA_PLATFORM=xcb DISPLAY=:9871 "
                    "LD_PRELOAD=" KESTAVIN_FAILING_DISPLAY_LIBRARY " KESTAVIN_FAILING_DISPLAY=") +
        GetParam().how + " 'ASAN_OPTIONS=" + (sanitizerOptions ? sanitizerOptions : "") +
        ":verify_asan_link_order=0:detect_leaks=0'";
    const OwnFolder folder;
    const ProcessResult result = runProgram(environment, folder);
    EXPECT_EQ(result.status, GetParam().status) << result.stderrText;
    EXPECT_THAT(result.stderrText,
                ::testing::HasSubstr("a display library: the display cannot be opened, giving up\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramStartGivenUp,
                         ::testing::Values(GivingUp{"Abort", "abort", 128 + SIGABRT}, GivingUp{"Exit", "exit", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Wayland cases need Qt's Wayland platform installed (scripts/packages.txt).
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramStart,
    ::testing::Values(
        Start{"NoDisplayAtAll", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", {"no display"}},
        Start{"XServerNotRunning", "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9871",
              {"\"xcb\" did not start", ":9871"}, {"libxcb-cursor"}},
        // Qt 6.8 then says it switched to a UTF-8 locale.
        Start{"XServerNotRunningInTheCLocale",
              "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE LC_ALL=C LANG=C DISPLAY=:9871",
              {"\"xcb\" did not start", ":9871"}, {"locale", "libxcb-cursor"}},
        Start{"MistypedPlatform", "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xbc",
              {"\"xbc\" is not installed", "installed platforms: ", "offscreen", "xcb"}},
        Start{"WaylandWithoutACompositor",
              "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR={runtime}",
              {"\"wayland\" did not start", "installed platforms: ", "xcb"}},
        // libwayland then writes a line of its own to standard error.
        Start{"WaylandWithoutARuntimeFolder", "-u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=wayland",
              {"\"wayland\" did not start", "installed platforms: "}},
        Start{"WaylandThenAnXServerThatIsNotRunning",
              "-u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=wayland;xcb' DISPLAY=:9871 XDG_RUNTIME_DIR={runtime}",
              {"\"wayland\" did not start", "\"xcb\" did not start", ":9871"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
