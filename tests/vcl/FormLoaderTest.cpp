/*
 * Builds real forms from definition text and checks both the resulting window and the errors
 * raised on the way. TTestForm publishes its fields and handler by name and loads the text in its
 * constructor, so a faulty definition shows up as an exception from new. Most cases edit one line
 * of a good definition and expect that line in the message. The rest cover the timer running
 * through the event loop, the limits of integer properties, and exceptions that end up in message
 * boxes. Application must be initialised before a form is created, which the fixture does.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/FormLoader.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/SysUtils.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <ostream>
#include <utility>
#include <string>

namespace {

using namespace vcl;

/// A window with an image, a timer and a menu, built from whatever
/// definition the test hands it.
class TTestForm : public TForm {
public:
    // Null until the loader stores the component of the same name here. A definition that leaves a
    // published field without a component is refused.
    TImage* Image1 = nullptr;
    TTimer* Timer1 = nullptr;
    int ticks = 0;

    // Reached by name: the definition's OnTimer = Timer1Timer is looked up among the published
    // handlers.
    void Timer1Timer(TObject*) { ++ticks; }

    // An exception from LoadDefinition leaves this constructor, so the caller never receives a
    // pointer to a partly loaded form.
    TTestForm(TComponent* owner, const std::string& definition) : TForm(owner)
    {
        // Being static, the table of names and member pointers is built once and shared by all
        // instances; Bind then ties it to this one. The definition's root class must match the
        // name given here.
        static const Published<TTestForm> published{
            "TTestForm", {{"Image1", &TTestForm::Image1}, {"Timer1", &TTestForm::Timer1}},
            {{"Timer1Timer", &TTestForm::Timer1Timer}}};
        LoadDefinition(definition, published.Bind(*this));
    }
    const char* ClassName() const override { return "TTestForm"; }
};

// The fault and limit tables address this text by line number: 7 is Color, 8 opens Image1, 11 is
// its Width, 14 opens Timer1, 15 is Interval and 16 is OnTimer. Adding, removing or moving a line
// means updating them.
const std::string kGood = R"(object TestForm: TTestForm
  Left = 10
  Top = 20
  Width = 300
  Height = 200
  Caption = 'Проба'
  Color = clWhite
  object Image1: TImage
    Left = 8
    Top = 9
    Width = 41
    Height = 40
  end
  object Timer1: TTimer
    Interval = 10
    OnTimer = Timer1Timer
  end
end
)";

/// kGood with one line replaced (1-based), or a line inserted before it.
std::string withLine(int line, const std::string& text, bool insert = false)
{
    std::string out;
    int n = 1;
    std::size_t start = 0;
    // Depends on kGood ending in a line break: each find then succeeds, and the loop stops once
    // start reaches the size.
    while (start < kGood.size()) {
        const std::size_t end = kGood.find('\n', start);
        const std::string current = kGood.substr(start, end - start);
        // n counts the lines of kGood, not of the output, so the text put in may itself span
        // several lines. A number beyond the last line leaves the definition unchanged.
        if (n == line) {
            out += text + "\n";
            if (insert)
                out += current + "\n";
        } else {
            out += current + "\n";
        }
        start = end + 1;
        ++n;
    }
    return out;
}

class FormLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
    // Deleting null does nothing, so tests whose form was never built need no special care. A test
    // that deletes the form itself must reset the pointer.
    void TearDown() override { delete form; }
    TTestForm* form = nullptr;
};

TEST_F(FormLoaderTest, BuildsTheWindowWithItsImageAndTimer)
{
    form = new TTestForm(nullptr, kGood);
    EXPECT_EQ(form->Name, "TestForm");
    EXPECT_EQ(form->Caption(), "Проба");
    EXPECT_EQ(drive::WindowTitle(*form), "Проба");
    EXPECT_EQ(form->Color(), clWhite);
    ASSERT_NE(form->Image1, nullptr);
    ASSERT_NE(form->Timer1, nullptr);
    EXPECT_EQ(form->Image1->Name, "Image1");
    // Four different numbers, so a mix-up of position and size would show.
    EXPECT_EQ(drive::ControlArea(*form->Image1), (drive::Rect{8, 9, 41, 40}));
    EXPECT_EQ(form->Timer1->Interval(), 10);
    // Width and Height are those of the outer window: 8 goes to the frame in each direction and 19
    // more to the caption, leaving 292 by 173.
    EXPECT_EQ(drive::ClientArea(*form).width, 300 - 8);
    EXPECT_EQ(drive::ClientArea(*form).height, 200 - 8 - 19) << "no menu: frame and caption only";
}

TEST_F(FormLoaderTest, TimerFiresItsHandlerThroughTheEventLoop)
{
    form = new TTestForm(nullptr, kGood);
    EXPECT_EQ(form->ticks, 0) << "nothing fires before the loop runs";
    // Stops as soon as three ticks have arrived; the cap of 100 rounds makes a dead timer fail the
    // test instead of hanging it.
    for (int i = 0; i < 100 && form->ticks < 3; ++i)
        drive::ProcessEvents(10);
    EXPECT_GE(form->ticks, 3);
    form->Timer1->Enabled = false;
    // Sampled after the timer is disabled, so the long event run that follows must not add a
    // single tick.
    const int stopped = form->ticks;
    drive::ProcessEvents(50);
    EXPECT_EQ(form->ticks, stopped);
}

struct Fault {
    const char* what;
    std::string definition;
    int line;
    const char* reason;
};

// Takes its parameter through WithParamInterface because FormLoaderTest already derives from Test;
// TestWithParam would bring in a second Test base.
class DefinitionFaults : public FormLoaderTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(DefinitionFaults, RaiseAnExceptionWithTheLineAndTheReason)
{
    const Fault& fault = GetParam();
    try {
        // When the constructor throws, the assignment never happens and form stays null for
        // TearDown.
        form = new TTestForm(nullptr, fault.definition);
        FAIL() << fault.what << ": no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message.find("line " + std::to_string(fault.line) + ":"), std::string::npos)
            << fault.what << ": " << e.Message;
        EXPECT_NE(e.Message.find(fault.reason), std::string::npos) << fault.what << ": " << e.Message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefinitionFaults,
    ::testing::Values(
        Fault{"unknown class", withLine(8, "  object Image1: TPicture"), 8, "unknown class 'TPicture'"},
        Fault{"unknown property", withLine(9, "    Colour = clWhite"), 9, "TImage has no property 'Colour'"},
        Fault{"unknown form property", withLine(7, "  Shape = 3"), 7, "TTestForm has no property 'Shape'"},
        Fault{"unknown handler", withLine(16, "    OnTimer = Tick"), 16, "TTestForm has no handler 'Tick'"},
        Fault{"bad value", withLine(11, "    Width = 'wide'"), 11, "'Width' must be an integer"},
        Fault{"negative size", withLine(11, "    Width = -4"), 11, "'Width' must be an integer from 0"},
        Fault{"unknown colour", withLine(7, "  Color = clPurple"), 7, "unknown colour 'clPurple'"},
        Fault{"handler given as a string", withLine(16, "    OnTimer = 'Timer1Timer'"), 16, "must name a handler"},
        Fault{"bad syntax", withLine(2, "  Left 10"), 2, "'='"},
        Fault{"unterminated string", withLine(6, "  Caption = 'Проба"), 6, "unterminated string"},
        Fault{"unterminated object", kGood.substr(0, kGood.rfind("end")), 17, "not closed by 'end'"},
        Fault{"component without a field", withLine(8, "  object Image9: TImage"), 8, "no field 'Image9'"},
        Fault{"field of another class", withLine(8, "  object Image1: TTimer"), 8, "is not a TTimer"},
        Fault{"field left without component", kGood.substr(0, kGood.find("  object Timer1")) + "end\n", 1,
              "no component for the field 'Timer1'"},
        Fault{"two components of one name", withLine(14, "  object Image1: TImage\n  end", true), 14,
              "a second component named 'Image1'"},
        Fault{"a menu that is not one", withLine(7, "  Menu = Image1"), 7, "'Image1' cannot be the Menu"},
        Fault{"a menu that does not exist", withLine(7, "  Menu = MainMenu9"), 7, "no component named 'MainMenu9'"},
        Fault{"an image holding a component",
              withLine(12, "    object Timer1: TTimer\n    end", true), 12, "a TImage cannot hold other components"},
        Fault{"another form's definition", withLine(1, "object TestForm: TOtherForm"), 1,
              "the form is of class 'TOtherForm', expected 'TTestForm'"}),
    [](const ::testing::TestParamInfo<Fault>& info) {
        // GoogleTest does not accept blanks or punctuation in test names, so they are dropped and
        // the next letter is capitalised. "bad value" becomes BadValue, and "another form's
        // definition" becomes AnotherFormSDefinition.
        std::string name;
        bool upper = true;
        for (const char c : std::string(info.param.what)) {
            // The cast is needed because isalnum is undefined for negative values, which a plain
            // char may hold.
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                upper = true;
            } else {
                name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                upper = false;
            }
        }
        return name;
    });

// Each integer property's limits are its own values: a form at a limit
// loads, one past it is refused, naming the limits.
struct IntegerLimit {
    const char* name;
    int line;            // of kGood, replaced; 7 puts the property on the form
    const char* written; // the property's name as the line writes it
    // Wider than int so that highest + 1 can be formed even when the limit is INT_MAX.
    long long lowest;
    long long highest;
    // Reads the property back from the built form, widened so that properties of different types
    // compare alike.
    std::function<long long(const TTestForm&)> read;
};

std::ostream& operator<<(std::ostream& out, const IntegerLimit& limit) { return out << limit.name; }

class IntegerLimits : public FormLoaderTest, public ::testing::WithParamInterface<IntegerLimit> {
protected:
    std::string definitionWith(long long value) const
    {
        const IntegerLimit& limit = GetParam();
        const std::string indent = limit.line == 7 ? "  " : "    ";
        return withLine(limit.line, indent + limit.written + " = " + std::to_string(value), limit.line == 7);
    }
};

TEST_P(IntegerLimits, AreInclusive)
{
    const IntegerLimit& limit = GetParam();
    for (const long long value : {limit.lowest, limit.highest}) {
        SCOPED_TRACE(value);
        ASSERT_NO_THROW(form = new TTestForm(nullptr, definitionWith(value)));
        EXPECT_EQ(limit.read(*form), value);
        // Resets the pointer as it frees the form; otherwise TearDown would delete the last one a
        // second time.
        delete std::exchange(form, nullptr);
    }
    // The nearest values outside the range: for the timer's interval these are -1 and 2147483648.
    for (const long long value : {limit.lowest - 1, limit.highest + 1}) {
        SCOPED_TRACE(value);
        try {
            form = new TTestForm(nullptr, definitionWith(value));
            // Does not end the test, so the other limit is still tried.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message.find("line " + std::to_string(limit.line) + ":"), std::string::npos) << e.Message;
            // Both limits must appear in the message whichever one was crossed.
            EXPECT_NE(e.Message.find("must be an integer from " + std::to_string(limit.lowest) + " to " +
                                     std::to_string(limit.highest)),
                      std::string::npos)
                << e.Message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntegerLimits,
    ::testing::Values(
        IntegerLimit{"TimerInterval", 15, "Interval", 0, INT_MAX, [](const TTestForm& f) { return f.Timer1->Interval(); }},
        IntegerLimit{"PixelsPerInch", 7, "PixelsPerInch", 1, 10000, [](const TTestForm& f) { return f.PixelsPerInch; }},
        IntegerLimit{"TextHeight", 7, "TextHeight", 0, 10000, [](const TTestForm& f) { return f.TextHeight; }},
        IntegerLimit{"FontHeight", 7, "Font.Height", -1000, 1000, [](const TTestForm& f) { return f.Font->Height; }},
        IntegerLimit{"FontCharset", 7, "Font.Charset", 0, 255,
                     [](const TTestForm& f) { return static_cast<long long>(f.Font->Charset); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormLoaderTest, AtStartUpTheFaultReachesShowExceptionAsAMessageBox)
{
    const std::string broken = withLine(9, "    Colour = clWhite");
    // What the program's entry does: a platform exception escaping start-up
    // goes to ShowException, and the entry then returns.
    const std::vector<std::string> boxes = drive::CaptureMessageBoxes([&] {
        try {
            TTestForm* created = nullptr;
            // Application is the owner here, so a failed construction also has to leave its list
            // of components, which the count at the end checks.
            created = new TTestForm(Application, broken);
            // Reached only if construction succeeds, so a null form afterwards shows that the
            // exception came from the constructor.
            form = created;
        } catch (const Exception& e) {
            Application->ShowException(&e);
        }
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "form definition, line 9: TImage has no property 'Colour'");
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0) << "the half-built form is freed";
}

TEST_F(FormLoaderTest, AnExceptionInAHandlerIsShownAndTheProgramGoesOn)
{
    form = new TTestForm(nullptr, kGood);
    int calls = 0;
    // Replaces the handler bound from the definition. Only the first call throws, so the second
    // and third can happen only if the timer outlived the exception.
    form->Timer1->OnTimer = [&calls](TObject*) {
        if (++calls == 1)
            throw Exception("the handler failed");
    };
    // The events are pumped inside the capture because the box is raised from within the event
    // loop, where the handler runs.
    const std::vector<std::string> boxes = drive::CaptureMessageBoxes([&] {
        for (int i = 0; i < 200 && calls < 3; ++i)
            drive::ProcessEvents(10);
    });
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], "the handler failed");
    EXPECT_GE(calls, 3) << "the timer keeps firing after the failure";
}

} // namespace
