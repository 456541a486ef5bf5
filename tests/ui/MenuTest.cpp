#include "MainWindowFixture.h"

#include "vcl/testing/Help.h"

#include <cstring>

namespace {

using ui_test::MainWindowTest;
using ui_test::reference;
using ui_test::samePixels;
using namespace vcl;
namespace t = vcl::drive;

TEST_F(MainWindowTest, MenuHasTheViewsAndTheHelp)
{
    EXPECT_EQ(t::MenuBarCaptions(*Form1), (std::vector<std::string>{"Варианты", "Справка"}));
    EXPECT_EQ(t::SubmenuCaptions(*Form1->N4), (std::vector<std::string>{"Неподвижный заряд", "Неподвижное поле"}));
    EXPECT_EQ(t::SubmenuCaptions(*Form1->N1), (std::vector<std::string>{"Справка", "О программе"}));
    EXPECT_EQ(Form1->N2->ShortCut(), 112);
    EXPECT_EQ(t::ShortcutText(*Form1->N2), "F1");
    for (TMenuItem* item : {Form1->N3, Form1->N4, Form1->N5, Form1->N6, Form1->N1})
        EXPECT_EQ(t::ShortcutText(*item), "") << item->Name;
}

/// The model's bytes without the view, to show that a view change touches nothing else.
std::vector<unsigned char> bytesBesideMode(MotionModel m)
{
    m.mode = 0;
    std::vector<unsigned char> bytes(sizeof m);
    std::memcpy(bytes.data(), &m, sizeof m);
    return bytes;
}

TEST_F(MainWindowTest, ViewCommandsSetTheModeAndNothingElse)
{
    for (int i = 0; i < 17; ++i)
        Form1->Timer1Timer(nullptr);
    const auto before = bytesBesideMode(Model);
    StartRecording(*Form1->Image1->Canvas);

    t::ChooseMenuItem(*Form1->N6);
    EXPECT_EQ(Model.mode, StationaryField);
    t::ChooseMenuItem(*Form1->N6); // the view already shown
    EXPECT_EQ(Model.mode, StationaryField);
    t::ChooseMenuItem(*Form1->N5);
    EXPECT_EQ(Model.mode, StationaryCharge);

    EXPECT_EQ(bytesBesideMode(Model), before);
    EXPECT_TRUE(StopRecording(*Form1->Image1->Canvas).empty()) << "the next timer event draws the view";
}

TEST_F(MainWindowTest, SwitchingViewsResumesTheOffsetsWhereTheyHaveGot)
{
    t::ChooseMenuItem(*Form1->N6);
    Form1->Timer1Timer(nullptr);
    EXPECT_TRUE(samePixels(mainView(), *reference("field-tick1")));
    for (int i = 1; i < 100; ++i)
        Form1->Timer1Timer(nullptr);
    t::ChooseMenuItem(*Form1->N5);
    // The planes kept scrolling while the other view was shown, and the
    // next frames draw them where they have got.
    EXPECT_EQ(Model.gridShift, -120.0f + 2 * 100);
    Form1->Timer1Timer(nullptr);
    StartRecording(*Form1->Image1->Canvas);
    Form1->Timer1Timer(nullptr);
    const std::vector<CanvasCall> calls = StopRecording(*Form1->Image1->Canvas);
    // Seven planes again: 1 clear + 7 x 8 plane calls before the label.
    ASSERT_GT(calls.size(), 57u);
    EXPECT_EQ(calls[57].op, CanvasCall::TextOut);
    // Plane i = -2 at gridShift 84: back edge at 200 - 49.7 - 240 + 84.
    EXPECT_EQ(calls[1].y1, static_cast<int>(200 - 49.7 - 240 + 84.0));
}

class HelpCommands : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        previousFolders = help::SetSearchFolders({std::string(KESTAVIN_SOURCE_DIR) + "/help"});
    }
    void TearDown() override
    {
        help::SetSearchFolders(previousFolders);
        MainWindowTest::TearDown();
    }
    // Runs the action; the message boxes it shows are read into errors and closed.
    void Capture(const std::function<void()>& action)
    {
        for (std::string& message : t::CaptureMessageBoxes(action))
            errors.push_back(std::move(message));
    }
    std::vector<std::string> previousFolders;
    std::vector<std::string> errors;
};

TEST_F(HelpCommands, MenuItemsOpenTheHelpAtTheirTopics)
{
    Application->HelpFile = "";
    Capture([&] { t::ChooseMenuItem(*Form1->N2); });
    EXPECT_EQ(Application->HelpFile, "Kestavin.hlp");
    help::ViewerState viewer = help::CurrentViewer();
    EXPECT_TRUE(viewer.visible);
    EXPECT_EQ(viewer.fileName, "Kestavin.hlp");
    EXPECT_EQ(viewer.topic, "F1");

    Application->HelpFile = "Other.hlp"; // each command sets the file again
    Capture([&] { t::ChooseMenuItem(*Form1->N3); });
    EXPECT_EQ(Application->HelpFile, "Kestavin.hlp");
    viewer = help::CurrentViewer();
    EXPECT_TRUE(viewer.visible);
    EXPECT_EQ(viewer.topic, "About");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(HelpCommands, F1AnywhereInTheWindowDoesWhatTheMenuItemDoes)
{
    ASSERT_TRUE(t::ShowAndActivate(*Form1));
    t::Click(*Form1->BitBtn2); // focus on a button, not on the window
    Capture([&] { t::PressKey(*Form1, 112); });
    const help::ViewerState viewer = help::CurrentViewer();
    EXPECT_TRUE(viewer.visible);
    EXPECT_EQ(viewer.topic, "F1");
    EXPECT_EQ(Application->HelpFile, "Kestavin.hlp");
    EXPECT_TRUE(errors.empty());
}

TEST_F(HelpCommands, AMissingHelpFileIsReportedAndTheProgramGoesOn)
{
    // A folder that cannot exist: inside one made for this test alone, where
    // no one else can have put a help file.
    const ui_test::OwnFolder own;
    help::SetSearchFolders({own / "no-such-folder"});
    Capture([&] { t::ChooseMenuItem(*Form1->N2); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Kestavin.hlp"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("F1"), std::string::npos) << errors[0];
    // Still animating (the message box's own loop may have run a tick already).
    const float before = Model.gridShift;
    Form1->Timer1Timer(nullptr);
    EXPECT_EQ(Model.gridShift, before + 2.0f);
}

} // namespace
