// The program's entry on a window whose form definition names a handler the
// window does not have (as after renaming a handler in the code alone): the
// start-up fails inside CreateForm, and the entry must show the failure in
// the platform's message box and return 0, with no window left behind.

#include "ui/MainForm.h"
#include "vcl/Forms.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

int kestavinEntry();

namespace {

TEST(ProgramEntry, AStartUpFailureIsShownAndTheEntryReturns0)
{
    int status = -1;
    const std::vector<std::string> boxes = vcl::drive::CaptureMessageBoxes([&status] { status = kestavinEntry(); });
    ASSERT_EQ(boxes.size(), 1u) << "one message box, from ShowException";
    EXPECT_EQ(boxes[0], "form definition, line 80: TForm1 has no handler 'Timer1Tick'");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(vcl::Application->ComponentCount(), 0) << "the half-built window is freed";
}

} // namespace
