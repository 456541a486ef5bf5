/*
 * Feeds form definitions as text to ParseFormDefinition and checks the tree of objects, properties
 * and values that comes back. One realistic window is walked node by node, while short texts built
 * by helpers cover the kinds of value and the limits on nesting and size. A table of broken texts
 * then checks that each raises a vcl::Exception whose message names the line and the reason. Line
 * numbers count from 1 throughout, and they are checked on good input too, since the tree carries
 * them for later use.
 */
#include "vcl/FormDefinition.h"
#include "vcl/SysUtils.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vcl::FormObject;
using vcl::FormProperty;
using vcl::FormValue;
using vcl::ParseFormDefinition;

// The name is a plain pointer, not a std::string: a temporary argument would
// make GCC 14 warn that the reference returned might dangle.
const FormProperty& property(const FormObject& object, const char* name)
{
    // The first match wins and names compare with case. The reference returned points into the
    // object passed in, so that object has to outlive it.
    for (const FormProperty& p : object.properties)
        if (p.name == name)
            return p;
    // There is no object a reference could fall back on, so a missing name throws, which
    // GoogleTest reports as a failure of the running test.
    throw std::runtime_error("no property " + std::string(name) + " on " + object.name);
}

// Lists direct children only, in the order they were written, so one comparison checks both
// membership and order.
std::vector<std::string> childNames(const FormObject& object)
{
    std::vector<std::string> names;
    for (const FormObject& child : object.children)
        names.push_back(child.name);
    return names;
}

// Written the way the classic designer saves a form: Cyrillic as #codes,
// an empty set, a menu nested two deep.
constexpr const char* kWindow = R"(object Form1: TForm1
  Left = 197
  Top = 213
  Width = 696
  Height = 480
  Caption = #1050#1077#1089#1090#1072#1074#1080#1085'1.0'
  Color = clWhite
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Menu = MainMenu1
  PixelsPerInch = 96
  TextHeight = 13
  object Image1: TImage
    Left = 8
    Top = 8
    Width = 441
    Height = 400
  end
  object BitBtn1: TBitBtn
    Caption = 'alfa -'
    TabOrder = 0
    OnClick = BitBtn1Click
  end
  object MainMenu1: TMainMenu
    object N1: TMenuItem
      Caption = #1057#1087#1088#1072#1074#1082#1072
      object N2: TMenuItem
        Caption = #1057#1087#1088#1072#1074#1082#1072
        ShortCut = 112
        OnClick = N2Click
      end
      object N3: TMenuItem
        Caption = #1054' '#1087#1088#1086#1075#1088#1072#1084#1084#1077
        OnClick = N3Click
      end
    end
  end
  object Timer1: TTimer
    Interval = 10
    OnTimer = Timer1Timer
  end
end
)";

TEST(FormDefinitionTest, ReadsTheWindowIntoATree)
{
    // Kept in a named local because the references taken below all point into this tree.
    const FormObject form = ParseFormDefinition(kWindow);

    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.className, "TForm1");
    EXPECT_EQ(form.line, 1);
    // Counts the form's own properties, not those of its children. It is an ASSERT because the
    // indexing up to [13] below depends on it.
    ASSERT_EQ(form.properties.size(), 14u);
    EXPECT_EQ(form.properties[0].name, "Left");
    EXPECT_EQ(form.properties[0].line, 2);
    EXPECT_EQ(form.properties[0].value.kind, FormValue::Integer);
    EXPECT_EQ(form.properties[0].value.integer, 197);
    EXPECT_EQ(form.properties[13].name, "TextHeight");

    const FormProperty& caption = property(form, "Caption");
    EXPECT_EQ(caption.value.kind, FormValue::String);
    // Eight character codes and the quoted '1.0' join into one string with nothing between them.
    EXPECT_EQ(caption.value.text, "Кеставин1.0");
    EXPECT_EQ(caption.line, 6);
    EXPECT_EQ(property(form, "Color").value.kind, FormValue::Identifier);
    EXPECT_EQ(property(form, "Color").value.text, "clWhite");
    // A dotted name stays a single flat property name; no nested Font object appears in the tree.
    EXPECT_EQ(property(form, "Font.Charset").value.text, "DEFAULT_CHARSET");
    EXPECT_EQ(property(form, "Font.Height").value.integer, -11);
    EXPECT_EQ(property(form, "Font.Name").value.text, "MS Sans Serif");
    const FormValue& style = property(form, "Font.Style").value;
    EXPECT_EQ(style.kind, FormValue::Set);
    EXPECT_TRUE(style.set.empty());
    // A value records a line of its own beside that of its property.
    EXPECT_EQ(style.line, 12);

    EXPECT_EQ(childNames(form), (std::vector<std::string>{"Image1", "BitBtn1", "MainMenu1", "Timer1"}));
    const FormObject& image = form.children[0];
    EXPECT_EQ(image.className, "TImage");
    EXPECT_EQ(image.line, 16);
    EXPECT_EQ(property(image, "Height").value.integer, 400);
    EXPECT_TRUE(image.children.empty());
    EXPECT_EQ(property(form.children[1], "Caption").value.text, "alfa -");

    const FormObject& menu = form.children[2];
    ASSERT_EQ(childNames(menu), std::vector<std::string>{"N1"});
    const FormObject& help = menu.children[0];
    EXPECT_EQ(property(help, "Caption").value.text, "Справка");
    ASSERT_EQ(childNames(help), (std::vector<std::string>{"N2", "N3"}));
    const FormObject& f1 = help.children[0];
    EXPECT_EQ(f1.className, "TMenuItem");
    EXPECT_EQ(f1.line, 30);
    // The shortcut stays the plain number written; the parser does not turn it into a key.
    EXPECT_EQ(property(f1, "ShortCut").value.kind, FormValue::Integer);
    EXPECT_EQ(property(f1, "ShortCut").value.integer, 112);
    EXPECT_EQ(property(f1, "OnClick").value.text, "N2Click");
    EXPECT_EQ(property(f1, "OnClick").line, 33);
    // The quoted blank between two runs of codes survives as the space between the words.
    EXPECT_EQ(property(help.children[1], "Caption").value.text, "О программе");

    const FormObject& timer = form.children[3];
    EXPECT_EQ(property(timer, "Interval").value.integer, 10);
    EXPECT_EQ(property(timer, "OnTimer").value.text, "Timer1Timer");
    EXPECT_EQ(property(timer, "OnTimer").line, 43);
}

FormValue valueOf(const std::string& written)
{
    const FormObject form = ParseFormDefinition("object F: T\n  P = " + written + "\nend");
    EXPECT_EQ(form.properties.size(), 1u);
    return form.properties.at(0).value;
}

TEST(FormDefinitionTest, ReadsEveryKindOfValue)
{
    EXPECT_EQ(valueOf("-2147483648").integer, -2147483648LL);
    // The largest signed 64-bit value; one more is refused as out of range in the fault table.
    EXPECT_EQ(valueOf("9223372036854775807").integer, 9223372036854775807LL);

    const FormValue real = valueOf("-1.5E3");
    EXPECT_EQ(real.kind, FormValue::Float);
    EXPECT_DOUBLE_EQ(real.real, -1500.0);
    EXPECT_DOUBLE_EQ(valueOf("0.25").real, 0.25);

    EXPECT_EQ(valueOf("True").text, "True");
    // A dotted reference to another form's component is kept as one text, not split or looked up.
    EXPECT_EQ(valueOf("Form2.Edit1").text, "Form2.Edit1");

    const FormValue styles = valueOf("[fsBold, fsItalic]");
    EXPECT_EQ(styles.set, (std::vector<std::string>{"fsBold", "fsItalic"}));

    // Inside quotes, a doubled quote stands for one quote character.
    EXPECT_EQ(valueOf("'it''s'").text, "it's");
    EXPECT_EQ(valueOf("''").text, "");
    // Quoted pieces and codes join directly: 'a', then 13 and 10 as carriage return and line feed,
    // then 'b'.
    EXPECT_EQ(valueOf("'a'#13#10'b'").text, "a\r\nb");
    // 128512 is 0x1F600, beyond 16 bits, so it must become one four-byte UTF-8 sequence.
    EXPECT_EQ(valueOf("#128512").text, "\xF0\x9F\x98\x80");
    EXPECT_EQ(valueOf("'Кест'").text, "Кест");
    // A plus sign carries a string on to the next line, and a character code may follow it just as
    // a quoted piece may.
    EXPECT_EQ(valueOf("'first ' +\n    'second' +\n    #1050").text, "first secondК");

    // Blanks and line breaks between the hex digits are dropped and either letter case is read, so
    // 0A, ff and 10 give three bytes.
    const FormValue binary = valueOf("{\n    0A ff\n    10}");
    EXPECT_EQ(binary.kind, FormValue::Binary);
    EXPECT_EQ(binary.data, (std::vector<std::uint8_t>{0x0A, 0xFF, 0x10}));
}

TEST(FormDefinitionTest, KeywordsIgnoreCaseAndAByteOrderMarkIsSkipped)
{
    const FormObject form = ParseFormDefinition("\xEF\xBB\xBFOBJECT F: T\r\n  Object G: U\r\n  END\r\nEnd\r\n");
    EXPECT_EQ(childNames(form), std::vector<std::string>{"G"});
    EXPECT_EQ(form.children[0].line, 2);
}

std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "object O" + std::to_string(i) + ": T\n";
    for (int i = 0; i < depth; ++i)
        text += "end\n";
    return text;
}

TEST(FormDefinitionTest, AcceptsNestingUpToTheLimit)
{
    const FormObject form = ParseFormDefinition(nested(vcl::kMaxFormNesting));
    const FormObject* innermost = &form;
    // Starts at 1 because the form itself counts as the first level.
    int depth = 1;
    while (!innermost->children.empty()) {
        innermost = &innermost->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, vcl::kMaxFormNesting);
    EXPECT_EQ(innermost->line, vcl::kMaxFormNesting);
}

TEST(FormDefinitionTest, MessageNamesTheLineAndTheReason)
{
    try {
        ParseFormDefinition("object Form1: TForm1\n  Top = 1\n  Left 8\nend\n");
        FAIL() << "no exception";
    } catch (const vcl::Exception& e) {
        // Compares the whole message, so this test pins the exact wording and prefix, while the
        // table below only looks for parts of it.
        EXPECT_EQ(e.Message, "form definition, line 3: expected '=' after property name 'Left', found '8'");
        EXPECT_STREQ(e.what(), e.Message.c_str());
    }
}

TEST(FormDefinitionTest, RejectsTextOverTheSizeLimit)
{
    std::string text = nested(1);
    // Trailing blanks after the final end are legal, so the padding changes nothing but the size.
    // One byte over the limit throws, and the same text at exactly the limit parses.
    text.resize(vcl::kMaxFormDefinitionSize + 1, ' ');
    EXPECT_THROW(ParseFormDefinition(text), vcl::Exception);
    text.resize(vcl::kMaxFormDefinitionSize);
    EXPECT_NO_THROW(ParseFormDefinition(text));
}

// The text is a std::string because the nesting case is generated by nested(). The line is where
// the parser reports the fault, and reason is a fragment of the message.
struct FaultCase {
    const char* what;
    std::string text;
    int line;
    const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the short label; otherwise it
// would fall back to dumping the struct's bytes.
void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.what; }

class FormDefinitionFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FormDefinitionFaultTest, RaisesWithLineAndReason)
{
    const FaultCase& fault = GetParam();
    try {
        ParseFormDefinition(fault.text);
        // Shortened because the generated nesting case can be very long.
        FAIL() << "accepted: " << fault.text.substr(0, 200);
    } catch (const vcl::Exception& e) {
        EXPECT_NE(e.Message.find("line " + std::to_string(fault.line) + ":"), std::string::npos) << e.Message;
        EXPECT_NE(e.Message.find(fault.reason), std::string::npos) << e.Message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormDefinitionFaultTest,
    testing::Values(
        FaultCase{"empty", "", 1, "empty"},
        FaultCase{"only blanks", "  \n\n \t", 1, "empty"},
        FaultCase{"no object", "Left = 1", 1, "expected 'object'"},
        FaultCase{"inherited", "inherited Form1: TForm1\nend", 1, "'inherited' objects are not supported"},
        FaultCase{"inline child", "object F: T\n  inline G: U\n  end\nend", 2, "'inline' objects are not supported"},
        FaultCase{"no colon", "object Form1 TForm1\nend", 1, "expected ':' after 'object Form1'"},
        FaultCase{"no class", "object Form1: 'TForm1'\nend", 1, "expected a class name"},
        FaultCase{"unterminated string", "object F: T\n  A = 1\n  Caption = 'abc\n  B = 2\nend", 3,
                  "unterminated string"},
        FaultCase{"unterminated string at the end", "object F: T\n  Caption = 'abc", 2, "unterminated string"},
        FaultCase{"missing end", "object Form1: TForm1\n  object Image1: TImage\n    Left = 8\nend\n", 4,
                  "'object Form1' is not closed by 'end' (it starts on line 1)"},
        FaultCase{"missing =", "object F: T\n  Top = 1\n  Left 8\nend", 3, "expected '=' after property name 'Left'"},
        FaultCase{"missing value", "object F: T\n  Left =\nend", 3, "expected a value for 'Left', found 'end'"},
        FaultCase{"bad value", "object F: T\n  Left = ]\nend", 2, "expected a value for 'Left', found ']'"},
        FaultCase{"value cut off", "object F: T\n  Left =", 2, "expected a value for 'Left', found the end of the text"},
        FaultCase{"bad number", "object F: T\n  Left = 12ab\nend", 2, "bad number '12ab'"},
        FaultCase{"garbage character", "object F: T\n  Left = 1\n  @\nend", 3, "unexpected character '@'"},
        FaultCase{"byte outside string", "object F: T\n  Caption = Кест\nend", 2, "unexpected byte 0xD0"},
        FaultCase{"control character", "object F: T\n  A = 'a\x01'\nend", 2, "control character"},
        FaultCase{"bare #", "object F: T\n  A = #\nend", 2, "bad character code"},
        FaultCase{"hex #", "object F: T\n  A = #$41\nend", 2, "bad character code"},
        FaultCase{"huge #", "object F: T\n  A = 'x'#99999999\nend", 2, "bad character code '#99999999'"},
        FaultCase{"#0", "object F: T\n  A = #0\nend", 2, "null character"},
        FaultCase{"surrogate #", "object F: T\n  A = #55296\nend", 2, "surrogate"},
        FaultCase{"bad UTF-8", "object F: T\n  A = 'a\xC0\xAF'\nend", 2, "not valid UTF-8"},
        FaultCase{"+ without string", "object F: T\n  A = 'a' +\n  B = 1\nend", 3, "expected a string after '+'"},
        FaultCase{"integer overflow", "object F: T\n  Left = 9223372036854775808\nend", 2, "out of range"},
        FaultCase{"negative overflow", "object F: T\n  Left = -99999999999999999999\nend", 2, "out of range"},
        FaultCase{"float overflow", "object F: T\n  Left = 1.0E999\nend", 2, "out of range"},
        FaultCase{"set trailing comma", "object F: T\n  S = [fsBold,]\nend", 2, "expected a set member"},
        FaultCase{"unterminated set", "object F: T\n  S = [fsBold\nend", 3, "expected ',' or ']'"},
        FaultCase{"collection", "object F: T\n  Panels = <\n    item\n    end>\nend", 2, "collection values"},
        FaultCase{"list", "object F: T\n  Lines.Strings = (\n    'a')\nend", 2, "list values"},
        FaultCase{"odd binary", "object F: T\n  Data = {0A1}\nend", 2, "odd number of hex digits"},
        FaultCase{"unterminated binary", "object F: T\n  Data = {\n  0A\n", 2, "unterminated binary data"},
        // A picture's data runs over many lines: the lines inside it count.
        FaultCase{"bad hex digit on a later line of binary",
                  "object F: T\n  Data = {\n    0A0B0C0D\n    0E0G\n  }\nend", 4, "'G' is not a hex digit"},
        FaultCase{"fault after binary data",
                  "object F: T\n  Data = {\n    0A0B0C0D\n    0E0F1011\n    1213}\n  Left 8\nend", 6,
                  "expected '=' after property name 'Left'"},
        FaultCase{"text after end", "object F: T\nend\n\nobject G: T\nend", 4,
                  "unexpected text after the end of the form"},
        FaultCase{"too deep", nested(vcl::kMaxFormNesting + 1), vcl::kMaxFormNesting + 1, "nested deeper than"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return test_support::CaseName(info.param.what); });

} // namespace
