/*
 * Checks the Russian names and descriptions that put the three pictures into words, first as
 * functions of a model alone, then on the window's images. The table builds a model by the
 * buttons' steps and compares whole texts, so a changed word or number fails its row. The last
 * test works the real controls and reads the accessible texts, which shows when the window
 * refreshes them: at creation and after a change of angle or view, but not on a timer event.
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
    MotionModel m;
    // The derived values are set before the first step, in the order the fixture uses for the
    // window's model.
    m.initDerived();
    // The sign of steps picks the direction and its size the number of steps: -1 is one step of
    // -10, and 20 reaches alfa 200.
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        m.stepAngle(steps < 0 ? -10.0f : 10.0f);
    m.mode = view;
    return m;
}

struct DescriptionCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* label;
    int steps; // of 10 degrees
    ViewMode view;
    const char* mainName;
    // Radius and pitch are in whole pixels. At 30° the radius is 100 sin 30° = 50. With vAlong at
    // 17.32, a turn of 314.16 ticks moves 0.1 * 17.32 * 314.16 = 544 in the charge view and half
    // of that, 272, in the field view.
    const char* mainDescription;
    const char* velocityName;
    // Charge30 and Field30 expect the same words here, because the velocity is described by its
    // angle to the field and not by the view.
    const char* velocityDescription;
    // The percentage is the size of the sine of the angle: 50 at 30°, 17 at 10° and 34 at 160°.
    // The force's description is compared in the window test below, at 30° only.
    const char* forceName;
};

class PictureWords : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(PictureWords, SayWhatThePictureShowsAtThisAngleAndView)
{
    const DescriptionCase& c = GetParam();
    const MotionModel m = modelAt(c.steps, c.view);
    const PictureText main = DescribeMainView(m);
    EXPECT_EQ(main.name, c.mainName);
    EXPECT_EQ(main.description, c.mainDescription);
    const PictureText velocity = DescribeVelocity(m);
    EXPECT_EQ(velocity.name, c.velocityName);
    EXPECT_EQ(velocity.description, c.velocityDescription);
    EXPECT_EQ(DescribeForce(m).name, c.forceName);
}

// The pitch is what each view really moves in a turn of 2 pi / 0.02 ticks:
// 0.1 vAlong a tick in the charge view, 0.05 vAlong in the field view.
INSTANTIATE_TEST_SUITE_P(
    Table, PictureWords,
    ::testing::Values(
        DescriptionCase{"Charge0", 0, StationaryCharge, "Неподвижный заряд, 0°: прямая вдоль поля",
                        "Угол между скоростью и полем 0°. Заряд движется по прямой вдоль поля, вверх.",
                        "Скорость: 0° к полю", "Вектор скорости направлен вдоль поля, вверх.",
                        "Сила Лоренца — 0 % наибольшей"},
        DescriptionCase{"Charge30", 3, StationaryCharge, "Неподвижный заряд, 30°: винтовая линия",
                        "Угол между скоростью и полем 30°. Заряд движется по винтовой линии: радиус 50 "
                        "пикселей, шаг 544 пикселя, вдоль поля, вверх.",
                        "Скорость: 30° к полю", "Вектор скорости под углом 30° к полю, наклонён вправо.",
                        "Сила Лоренца — 50 % наибольшей"},
        DescriptionCase{"Field30", 3, StationaryField, "Неподвижное поле, 30°: винтовая линия",
                        "Угол между скоростью и полем 30°. Заряд движется по винтовой линии: радиус 50 "
                        "пикселей, шаг 272 пикселя, вдоль поля, вверх.",
                        "Скорость: 30° к полю", "Вектор скорости под углом 30° к полю, наклонён вправо.",
                        "Сила Лоренца — 50 % наибольшей"},
        // 57.3 degrees a radian leave vAlong a trace at 90: still a circle.
        DescriptionCase{"Charge90", 9, StationaryCharge, "Неподвижный заряд, 90°: окружность",
                        "Угол между скоростью и полем 90°. Заряд движется по окружности поперёк поля: "
                        "радиус 100 пикселей.",
                        "Скорость: 90° к полю", "Вектор скорости под углом 90° к полю, наклонён вправо.",
                        "Сила Лоренца — 100 % наибольшей"},
        DescriptionCase{"Field180", 18, StationaryField, "Неподвижное поле, 180°: прямая вдоль поля",
                        "Угол между скоростью и полем 180°. Заряд движется по прямой против поля, вниз.",
                        "Скорость: 180° к полю", "Вектор скорости направлен против поля, вниз.",
                        "Сила Лоренца — 0 % наибольшей"},
        // alfa runs without bound: -10 and 200 are 10 and 160 degrees to the field, leaning left.
        DescriptionCase{"ChargeMinus10", -1, StationaryCharge, "Неподвижный заряд, 10°: винтовая линия",
                        "Угол между скоростью и полем 10°. Заряд движется по винтовой линии: радиус 17 "
                        "пикселей, шаг 619 пикселей, вдоль поля, вверх.",
                        "Скорость: 10° к полю", "Вектор скорости под углом 10° к полю, наклонён влево.",
                        "Сила Лоренца — 17 % наибольшей"},
        DescriptionCase{"Charge200", 20, StationaryCharge, "Неподвижный заряд, 160°: винтовая линия",
                        "Угол между скоростью и полем 160°. Заряд движется по винтовой линии: радиус 34 "
                        "пикселя, шаг 590 пикселей, против поля, вниз.",
                        "Скорость: 160° к полю", "Вектор скорости под углом 160° к полю, наклонён влево.",
                        "Сила Лоренца — 34 % наибольшей"},
        DescriptionCase{"Field270", 27, StationaryField, "Неподвижное поле, 90°: окружность",
                        "Угол между скоростью и полем 90°. Заряд движется по окружности поперёк поля: "
                        "радиус 100 пикселей.",
                        "Скорость: 90° к полю", "Вектор скорости под углом 90° к полю, наклонён влево.",
                        "Сила Лоренца — 100 % наибольшей"},
        DescriptionCase{"Charge360", 36, StationaryCharge, "Неподвижный заряд, 0°: прямая вдоль поля",
                        "Угол между скоростью и полем 0°. Заряд движется по прямой вдоль поля, вверх.",
                        "Скорость: 0° к полю", "Вектор скорости направлен вдоль поля, вверх.",
                        "Сила Лоренца — 0 % наибольшей"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.label); });

// A plain TEST without a parameter: it runs in the suite PictureWords, while the table's rows run
// in Table/PictureWords.
TEST(PictureWords, CountPixelsInRussian)
{
    // The radius is 100 sin alfa pixels: these angles give 1, 2, 11 and 21.
    struct Case {
        float alfa;
        const char* radius;
    };
    // The noun follows the last digit, except that 11 to 14 take the form for many, so 11 and 21
    // must differ although both end in 1. The angles also pin the rounding: 100 sin 6.3° is 10.97
    // and 100 sin 12.1° is 20.96, which truncation would turn into 10 and 20.
    for (const Case c : {Case{0.573f, "радиус 1 пиксель"}, Case{1.15f, "радиус 2 пикселя"},
                         Case{6.3f, "радиус 11 пикселей"}, Case{12.1f, "радиус 21 пиксель"}}) {
        MotionModel m;
        m.initDerived();
        // A single step from 0 lands on the angle itself, so the case is not bound to the buttons'
        // multiples of 10.
        m.stepAngle(c.alfa);
        EXPECT_NE(DescribeMainView(m).description.find(c.radius), std::string::npos)
            << c.alfa << ": " << DescribeMainView(m).description;
    }
}

TEST_F(MainWindowTest, ThePicturesAreDescribedFromTheStartAndAfterEveryChangeButNotByTheTimer)
{
    // Nothing has been clicked and no timer handler called yet, so these texts must come from the
    // creation of the form.
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижный заряд, 0°: прямая вдоль поля");
    EXPECT_EQ(Form1->Image3->AccessibleName(), "Сила Лоренца — 0 % наибольшей");
    EXPECT_TRUE(Form1->N5->AccessibleChecked());
    EXPECT_FALSE(Form1->N6->AccessibleChecked());

    for (int i = 0; i < 3; ++i)
        t::Click(*Form1->BitBtn2);
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижный заряд, 30°: винтовая линия");
    EXPECT_EQ(Form1->Image2->AccessibleName(), "Скорость: 30° к полю");
    EXPECT_EQ(Form1->Image3->AccessibleName(), "Сила Лоренца — 50 % наибольшей");
    EXPECT_EQ(Form1->Image3->AccessibleDescription(),
              "Длина полосы — модуль силы Лоренца при угле 30° к полю: 50 % наибольшей, которая бывает при 90°.");
    // Both buttons carry the current angle, although only BitBtn2 was clicked.
    EXPECT_EQ(Form1->BitBtn1->AccessibleDescription(), "alfa = 30°");
    EXPECT_EQ(Form1->BitBtn2->AccessibleDescription(), "alfa = 30°");

    Form1->N6->Click();
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижное поле, 30°: винтовая линия");
    EXPECT_FALSE(Form1->N5->AccessibleChecked());
    EXPECT_TRUE(Form1->N6->AccessibleChecked());

    const std::string before = Form1->Image1->AccessibleDescription();
    // More than one full turn of about 314 events, so the disc has been all round its orbit while
    // the text is expected to stay the same.
    for (int i = 0; i < 500; ++i)
        Form1->Timer1Timer(nullptr);
    EXPECT_EQ(Form1->Image1->AccessibleDescription(), before) << "the model's tick moves nothing the words say";

    // The two changes must not disturb each other: the click takes 30° to 20° and keeps the field
    // view, then the change of view keeps 20°.
    t::Click(*Form1->BitBtn1);
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижное поле, 20°: винтовая линия");
    Form1->N5->Click();
    EXPECT_EQ(Form1->Image1->AccessibleName(), "Неподвижный заряд, 20°: винтовая линия");
    EXPECT_TRUE(Form1->N5->AccessibleChecked());
}

} // namespace
