/*
 * Compares the Russian texts offered to a screen reader, and the spoken announcements, with exact
 * expected wording. Most tests work without a window: a MotionModel is brought to an angle and a
 * view, passed to the Describe and Announce functions, and the returned strings are checked
 * against tables or searched for fragments. Two tables drive the parameterized suites, while plain
 * tests sweep the plurals, the force shares and the forbidden signs. The last test builds the real
 * window through the fixture and follows its accessible names through clicks, view changes and
 * timer ticks, so its steps depend on their order.
 */
#include "MainWindowFixture.h"
#include "ui/Descriptions.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ui_test::MainWindowTest;
namespace t = vcl::drive;

/// The model after the buttons' steps, as the window keeps it.
MotionModel modelAt(int steps, ViewMode view)
{
    // The angle is reached in single steps of ten degrees rather than one jump, so any float
    // rounding gathers as it does after that many presses. A count of -1 runs the loop once with
    // -10, and 0 leaves the model as initDerived() set it.
    MotionModel m;
    m.initDerived();
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        m.stepAngle(steps < 0 ? -10.0f : 10.0f);
    m.mode = view;
    return m;
}

// One row of the table. The texts are compared whole, so a changed comma or plural in the wording
// fails the row. The label becomes the last part of the test's name, where GoogleTest accepts just
// ASCII letters, digits and underscores and wants no duplicates.
struct DescriptionCase {
    const char* label;
    // Signed: -1 stands for alfa at -10, which the texts give as 10 degrees to the field, leaning
    // left.
    int steps; // of 10 degrees
    ViewMode view;
    const char* mainName;
    const char* mainDescription;
    const char* velocityName;
    const char* velocityDescription;
    const char* forceName;
};

// The rows run as suite "Table/PictureWords", while the plain TESTs below that use the same name
// run as "PictureWords". A filter of PictureWords.* therefore leaves the table out.
class PictureWords : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(PictureWords, SayWhatThePictureShowsAtThisAngleAndView)
{
    const DescriptionCase& c = GetParam();
    const MotionModel m = modelAt(c.steps, c.view);
    // The view matters for these two texts. Three steps give a radius of 50 in both views, but the
    // pitch is 0.1 * 17.3 * 314 = 544 pixels with the charge at rest and half of it, 272, with the
    // field at rest.
    const PictureText main = DescribeMainView(m);
    EXPECT_EQ(main.name, c.mainName);
    EXPECT_EQ(main.description, c.mainDescription);
    // Velocity and force do not depend on the view: the rows Charge30 and Field30 expect the same
    // words here.
    const PictureText velocity = DescribeVelocity(m);
    EXPECT_EQ(velocity.name, c.velocityName);
    EXPECT_EQ(velocity.description, c.velocityDescription);
    // The table holds no description of the force; its wording is checked in the sweep over the
    // force shares and in the window test.
    EXPECT_EQ(DescribeForce(m).name, c.forceName);
}

// The pitch is what each view really moves in a turn of 2 pi / 0.02 ticks:
// 0.1 vAlong a tick in the charge view, 0.05 vAlong in the field view.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureWords,
    ::testing::Values(
        DescriptionCase{"Charge0", 0, StationaryCharge, "Неподвижный заряд, 0 градусов, прямая вдоль поля",
                        "Угол между скоростью и полем 0 градусов. Заряд движется по прямой вдоль поля, вверх.",
                        "Скорость, 0 градусов к полю", "Вектор скорости направлен вдоль поля, вверх.",
                        "Сила Лоренца, 0 процентов от наибольшей"},
        DescriptionCase{"Charge30", 3, StationaryCharge, "Неподвижный заряд, 30 градусов, винтовая линия",
                        "Угол между скоростью и полем 30 градусов. Заряд движется по винтовой линии, радиус 50 "
                        "пикселей, шаг 544 пикселя, вдоль поля, вверх.",
                        "Скорость, 30 градусов к полю", "Вектор скорости под углом 30 градусов к полю, наклонён вправо.",
                        "Сила Лоренца, 50 процентов от наибольшей"},
        DescriptionCase{"Field30", 3, StationaryField, "Неподвижное поле, 30 градусов, винтовая линия",
                        "Угол между скоростью и полем 30 градусов. Заряд движется по винтовой линии, радиус 50 "
                        "пикселей, шаг 272 пикселя, вдоль поля, вверх.",
                        "Скорость, 30 градусов к полю", "Вектор скорости под углом 30 градусов к полю, наклонён вправо.",
                        "Сила Лоренца, 50 процентов от наибольшей"},
        // 57.3 degrees a radian leave vAlong a trace at 90: still a circle.
        DescriptionCase{"Charge90", 9, StationaryCharge, "Неподвижный заряд, 90 градусов, окружность",
                        "Угол между скоростью и полем 90 градусов. Заряд движется по окружности поперёк поля, "
                        "радиус 100 пикселей.",
                        "Скорость, 90 градусов к полю", "Вектор скорости под углом 90 градусов к полю, наклонён вправо.",
                        "Сила Лоренца, 100 процентов от наибольшей"},
        DescriptionCase{"Field180", 18, StationaryField, "Неподвижное поле, 180 градусов, прямая против поля",
                        "Угол между скоростью и полем 180 градусов. Заряд движется по прямой против поля, вниз.",
                        "Скорость, 180 градусов к полю", "Вектор скорости направлен против поля, вниз.",
                        "Сила Лоренца, 0 процентов от наибольшей"},
        // alfa runs without bound: -10 and 200 are 10 and 160 degrees to the field, leaning left.
        DescriptionCase{"ChargeMinus10", -1, StationaryCharge, "Неподвижный заряд, 10 градусов, винтовая линия",
                        "Угол между скоростью и полем 10 градусов. Заряд движется по винтовой линии, радиус 17 "
                        "пикселей, шаг 619 пикселей, вдоль поля, вверх.",
                        "Скорость, 10 градусов к полю", "Вектор скорости под углом 10 градусов к полю, наклонён влево.",
                        "Сила Лоренца, 17 процентов от наибольшей"},
        DescriptionCase{"Charge200", 20, StationaryCharge, "Неподвижный заряд, 160 градусов, винтовая линия",
                        "Угол между скоростью и полем 160 градусов. Заряд движется по винтовой линии, радиус 34 "
                        "пикселя, шаг 590 пикселей, против поля, вниз.",
                        "Скорость, 160 градусов к полю", "Вектор скорости под углом 160 градусов к полю, наклонён влево.",
                        "Сила Лоренца, 34 процента от наибольшей"},
        DescriptionCase{"Field270", 27, StationaryField, "Неподвижное поле, 90 градусов, окружность",
                        "Угол между скоростью и полем 90 градусов. Заряд движется по окружности поперёк поля, "
                        "радиус 100 пикселей.",
                        "Скорость, 90 градусов к полю", "Вектор скорости под углом 90 градусов к полю, наклонён влево.",
                        "Сила Лоренца, 100 процентов от наибольшей"},
        DescriptionCase{"Charge360", 36, StationaryCharge, "Неподвижный заряд, 0 градусов, прямая вдоль поля",
                        "Угол между скоростью и полем 0 градусов. Заряд движется по прямой вдоль поля, вверх.",
                        "Скорость, 0 градусов к полю", "Вектор скорости направлен вдоль поля, вверх.",
                        "Сила Лоренца, 0 процентов от наибольшей"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.label); });

TEST(PictureWords, CountPixelsInRussian)
{
    // The radius is 100 sin alfa pixels: these angles give 1, 2, 11 and 21.
    struct Case {
        float alfa;
        const char* radius;
    };
    // The plural has to follow the rounded number, not the raw one: 12.1 degrees over 57.3 is
    // 0.211 radians, whose sine gives 20.96, said as 21 and so with the singular "пиксель". The
    // three endings differ before any of them is complete, so a wrong plural cannot pass as a
    // longer match.
    for (const Case c : {Case{0.573f, "радиус 1 пиксель"}, Case{1.15f, "радиус 2 пикселя"},
                         Case{6.3f, "радиус 11 пикселей"}, Case{12.1f, "радиус 21 пиксель"}}) {
        MotionModel m;
        m.initDerived();
        // A step need not be ten degrees; these fractions reach radii that the buttons skip.
        m.stepAngle(c.alfa);
        EXPECT_NE(DescribeMainView(m).description.find(c.radius), std::string::npos)
            << c.alfa << ": " << DescribeMainView(m).description;
    }
}

// Every share of the greatest force the buttons reach, each with its own
// plural ("34 процента", "50 процентов"), and no sign a reader would name.
TEST(PictureWords, SayTheForceInWordsWithTheRightPluralAtEveryStep)
{
    // Indexed by the number of steps: entry n is 100 sin(10n degrees), rounded. Step 4 gives 64.3,
    // hence "64 процента". The nineteen entries match the loop's inclusive bound of 18, so the two
    // must change together.
    const char* const expected[] = {
        "0 процентов",  "17 процентов", "34 процента",  "50 процентов", "64 процента",  "77 процентов", "87 процентов",
        "94 процента",  "98 процентов", "100 процентов", "98 процентов", "94 процента", "87 процентов", "77 процентов",
        "64 процента",  "50 процентов", "34 процента",  "17 процентов", "0 процентов"};
    for (int step = 0; step <= 18; ++step) {
        const PictureText force = DescribeForce(modelAt(step, StationaryCharge));
        EXPECT_EQ(force.name, std::string("Сила Лоренца, ") + expected[step] + " от наибольшей") << step;
        // The commas on both sides pin the whole number. Without the leading one, "0 процентов"
        // would also be found inside "50 процентов" or "100 процентов".
        EXPECT_NE(force.description.find(std::string(", ") + expected[step] + " от наибольшей, "), std::string::npos)
            << force.description;
    }
}

// What speech would read as a sign's name ("двоеточие", "тире", "процент"
// for "%" whatever the number) or drop ("°"): none of it, in any text, at any
// angle the buttons reach, in either view.
TEST(PictureWords, HoldNoSignThatSpeechReadsOutOrDrops)
{
    // From -190 to 370 degrees, so the sweep takes in negative angles, where a minus sign could
    // slip in, and angles beyond a full turn.
    for (const ViewMode view : {StationaryCharge, StationaryField})
        for (int step = -19; step <= 37; ++step) {
            const MotionModel m = modelAt(step, view);
            const PictureText main = DescribeMainView(m);
            const PictureText velocity = DescribeVelocity(m);
            const PictureText force = DescribeForce(m);
            // The list is written out by hand: a new text function is covered once its result is
            // added here. The signs are searched as strings because some take several bytes in
            // UTF-8. The ban on "-" also rules out hyphenated words.
            for (const std::string& text :
                 {main.name, main.description, velocity.name, velocity.description, force.name, force.description,
                  AnnounceAngle(m), AnnounceView(m), DescribeStepButton(-10), DescribeStepButton(10)})
                for (const char* sign : {"°", "%", ":", "—", "–", "=", "-", "+"})
                    EXPECT_EQ(text.find(sign), std::string::npos) << step << ": " << text;
        }
}

// One row of the announcement table, with the same rules for the label as above. The sentence does
// not name the view, yet the view still shows in the pitch: 272 pixels for 30 degrees with the
// field at rest.
struct AnnouncementCase {
    const char* label;
    int steps;
    ViewMode view;
    const char* said;
};

class AngleAnnouncement : public ::testing::TestWithParam<AnnouncementCase> {};

TEST_P(AngleAnnouncement, SaysTheAngleAndThePathInOneSentence)
{
    const AnnouncementCase& c = GetParam();
    EXPECT_EQ(AnnounceAngle(modelAt(c.steps, c.view)), c.said);
}

// alfa as the label shows it; beyond 0 to 180 also the angle to the field,
// which the pictures show.
INSTANTIATE_TEST_SUITE_P(
    Table, AngleAnnouncement,
    ::testing::Values(
        AnnouncementCase{"Charge0", 0, StationaryCharge, "Угол 0 градусов, прямая вдоль поля, вверх."},
        AnnouncementCase{"Charge10", 1, StationaryCharge,
                         "Угол 10 градусов, винтовая линия, радиус 17 пикселей, шаг 619 пикселей, вдоль поля, вверх."},
        AnnouncementCase{"Field30", 3, StationaryField,
                         "Угол 30 градусов, винтовая линия, радиус 50 пикселей, шаг 272 пикселя, вдоль поля, вверх."},
        AnnouncementCase{"Charge90", 9, StationaryCharge, "Угол 90 градусов, окружность поперёк поля, радиус 100 пикселей."},
        AnnouncementCase{"Charge180", 18, StationaryCharge, "Угол 180 градусов, прямая против поля, вниз."},
        AnnouncementCase{"ChargeMinus10", -1, StationaryCharge,
                         "Угол минус 10 градусов, к полю 10 градусов, винтовая линия, радиус 17 пикселей, шаг 619 "
                         "пикселей, вдоль поля, вверх."},
        AnnouncementCase{"Charge200", 20, StationaryCharge,
                         "Угол 200 градусов, к полю 160 градусов, винтовая линия, радиус 34 пикселя, шаг 590 пикселей, "
                         "против поля, вниз."}),
    [](const ::testing::TestParamInfo<AnnouncementCase>& info) { return std::string(info.param.label); });

TEST(PictureWords, CountDegreesInRussian)
{
    // 1, 2, 5, 11, 21 and 22 degrees: each plural, and the teens' exception.
    struct Case {
        float alfa;
        const char* said;
    };
    // The closing comma belongs to the check: "Угол 1 градус" alone would also match the start of
    // "Угол 1 градуса" and "Угол 1 градусов".
    for (const Case c : {Case{1, "Угол 1 градус,"}, Case{2, "Угол 2 градуса,"}, Case{5, "Угол 5 градусов,"},
                         Case{11, "Угол 11 градусов,"}, Case{21, "Угол 21 градус,"}, Case{22, "Угол 22 градуса,"}}) {
        MotionModel m;
        m.initDerived();
        m.stepAngle(c.alfa);
        // rfind with position 0 tries the match at the very start and nowhere else, so this asks
        // whether the sentence begins with the words; the path that follows is left to the table.
        EXPECT_EQ(AnnounceAngle(m).rfind(c.said, 0), 0u) << AnnounceAngle(m);
    }
    EXPECT_EQ(AnnounceView(modelAt(0, StationaryField)), "Неподвижное поле");
    EXPECT_EQ(AnnounceView(modelAt(0, StationaryCharge)), "Неподвижный заряд");
}

TEST_F(MainWindowTest, ThePicturesAreDescribedFromTheStartAndAfterEveryChangeButNotByTheTimer)
{
    // Nothing has been clicked and no event processed yet, so these words must come from creating
    // the form.
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижный заряд, 0 градусов, прямая вдоль поля");
    EXPECT_EQ(Form1->Image3->AccessibleName(), "Сила Лоренца, 0 процентов от наибольшей");
    EXPECT_TRUE(Form1->N5->AccessibleChecked());
    EXPECT_FALSE(Form1->N6->AccessibleChecked());

    // Three presses from 0 lead to 30 degrees, and the checks below build on that angle.
    for (int i = 0; i < 3; ++i)
        t::Click(*Form1->BitBtn2);
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижный заряд, 30 градусов, винтовая линия");
    EXPECT_EQ(Form1->Image2->AccessibleName(), "Скорость, 30 градусов к полю");
    EXPECT_EQ(Form1->Image3->AccessibleName(), "Сила Лоренца, 50 процентов от наибольшей");
    EXPECT_EQ(Form1->Image3->AccessibleDescription(),
              "Длина полосы показывает модуль силы Лоренца при угле в 30 градусов к полю, 50 процентов от наибольшей, "
              "которая бывает при угле в 90 градусов.");
    // What the buttons do, not the angle: a press changes nothing a reader
    // says again on the focused button; the announcement says the angle.
    EXPECT_EQ(Form1->BitBtn1->AccessibleDescription(), "Уменьшает угол на 10 градусов");
    EXPECT_EQ(Form1->BitBtn2->AccessibleDescription(), "Увеличивает угол на 10 градусов");

    // The view changes while the angle stays at 30. The checked state has to move along with it,
    // or a reader would announce the former view as still chosen.
    Form1->N6->Click();
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижное поле, 30 градусов, винтовая линия");
    EXPECT_FALSE(Form1->N5->AccessibleChecked());
    EXPECT_TRUE(Form1->N6->AccessibleChecked());

    // A copy, so that the later comparison is with the words from before the ticks. 500 ticks are
    // more than one turn of the charge, which takes about 314.
    const std::string before = Form1->Image1->AccessibleDescription();
    for (int i = 0; i < 500; ++i)
        Form1->Timer1Timer(nullptr);
    EXPECT_EQ(Form1->Image1->AccessibleDescription(), before) << "the model's tick moves nothing the words say";

    // Stepping down must keep the chosen view, and going back to the other view below must keep
    // the new angle of 20 degrees.
    t::Click(*Form1->BitBtn1);
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижное поле, 20 градусов, винтовая линия");
    Form1->N5->Click();
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижный заряд, 20 градусов, винтовая линия");
    EXPECT_TRUE(Form1->N5->AccessibleChecked());
}

} // namespace
