// The program's timer events fast-forwarded: 30 million of them are 83 hours
// of a classroom demonstration. The real window's handlers run them with
// the angle swept from -360 to 360 degrees and back and the view switched
// every second of the program's time; the model takes every event, the
// renderers every KESTAVIN_SOAK_DRAW_EVERY-th (1 in `make soak`).

#include "SoakSupport.h"
#include "tests/model/OrbitAdvance.h"
#include "tests/ui/MainWindowFixture.h"

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/Bitmap.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr long long kDefaultTicks = 30'000'000;
constexpr int kTicksPerView = 100; // one second at the timer's 10 ms
constexpr int kLowestAngle = -360;
constexpr int kHighestAngle = 360;
constexpr int kAngleStep = 10;
constexpr int kAnglesUp = (kHighestAngle - kLowestAngle) / kAngleStep; // 72 steps up, then 72 down
constexpr std::uint32_t kRed = 0xFF0000;

bool finite(const MotionModel& m)
{
    for (const float value : {m.alfa, m.alfaRad, m.phase, m.vAlong, m.vAcross, m.orbitRadius, m.gridShift,
                              m.chargeShift})
        if (!std::isfinite(value))
            return false;
    return true;
}

/// The angle the sweep stands at in segment `segment`: up from -360 to 360,
/// down again, and so on.
int sweepAngle(long long segment)
{
    const long long within = segment % (2 * kAnglesUp);
    const long long steps = within <= kAnglesUp ? within : 2 * kAnglesUp - within;
    return kLowestAngle + static_cast<int>(steps) * kAngleStep;
}

/// Red pixels of the disc around its centre, where the particle must be
/// whenever its box lies inside the picture.
int redAround(const vcl::TBitmap& picture, int cx, int cy)
{
    int red = 0;
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x)
            red += picture.Pixel(x, y) == kRed;
    return red;
}

class TimelineSoak : public ui_test::MainWindowTest {
protected:
    /// Clicks the angle buttons until the label shows `angle`.
    static void turnTo(int angle)
    {
        while (Model.alfa < static_cast<float>(angle))
            Form1->BitBtn2Click(nullptr);
        while (Model.alfa > static_cast<float>(angle))
            Form1->BitBtn1Click(nullptr);
    }

    /// Where the drawn frame must show the particle; false when its box
    /// leaves the picture (the stationary-field view lets it drift out).
    static bool particleInside(int& x, int& y)
    {
        const double orbitDx = double(static_cast<float>(std::cos(double(Model.phase)) * double(Model.orbitRadius)));
        const double orbitDy =
            double(static_cast<float>(std::sin(double(Model.phase)) * (0.7 * double(Model.orbitRadius))));
        const double shift = Model.mode == StationaryCharge ? 0.0 : double(Model.chargeShift);
        x = static_cast<int>(double(Model.centerX) + orbitDx);
        y = static_cast<int>(double(Model.centerY) + orbitDy + shift);
        return x >= 6 && x < 441 - 6 && y >= 6 && y < 400 - 6;
    }
};

TEST_F(TimelineSoak, EveryTimerEventAtEveryAngleInBothViewsKeepsTheModelSoundAndTheOrbitGoing)
{
    const long long ticks = soak::fromEnvironment("KESTAVIN_SOAK_TICKS", kDefaultTicks);
    const long long drawEvery = soak::fromEnvironment("KESTAVIN_SOAK_DRAW_EVERY", 1);
    const long long segments = 2 * kAnglesUp + 1;
    const long long ticksPerAngle = std::max(1LL, ticks / segments);

    std::size_t residentAfterWarmUp = 0;
    long long drawn = 0;
    long long checkedParticles = 0;
    model_test::OrbitAdvance orbit;
    for (long long tick = 0; tick < ticks; ++tick) {
        if (tick % ticksPerAngle == 0) {
            turnTo(sweepAngle(tick / ticksPerAngle));
            ASSERT_EQ(Form1->Label2->Caption(), std::to_string(static_cast<int>(Model.alfa)));
        }
        if (tick % kTicksPerView == 0) {
            if ((tick / kTicksPerView) % 2 == 0)
                Form1->N5Click(nullptr);
            else
                Form1->N6Click(nullptr);
        }

        const float phaseBefore = Model.phase;
        if (tick % drawEvery == 0) {
            Form1->Timer1Timer(nullptr);
            ++drawn;
            int x = 0, y = 0;
            if (particleInside(x, y)) {
                ++checkedParticles;
                ASSERT_GE(redAround(*Form1->Image1->Bitmap(), x, y), 20)
                    << "no particle at (" << x << ", " << y << ") after tick " << tick << ", alfa " << Model.alfa;
            }
        } else {
            Model.tick();
        }

        if (!finite(Model) || std::fabs(Model.gridShift) > Model.planeSpacing
            || std::fabs(Model.chargeShift) > Model.centerY) {
            std::ostringstream state;
            state << "after tick " << tick << ": alfa " << Model.alfa << ", gridShift " << Model.gridShift
                  << ", chargeShift " << Model.chargeShift << ", phase " << Model.phase;
            FAIL() << state.str();
        }
        // Every tick keeps the step, the ones that take whole turns off and
        // the ones that cross a power of two included.
        const double step = orbit.add(phaseBefore, Model.phase);
        ASSERT_NEAR(step, model_test::kPhaseStep, model_test::kPhaseStepTolerance)
            << "after tick " << tick << ", phase " << Model.phase;

        if (tick == ticksPerAngle)
            residentAfterWarmUp = soak::residentBytes();
    }

    EXPECT_LE(std::fabs(orbit.worstRun), model_test::kRunTolerance)
        << "the worst run of " << model_test::kRunTicks << " ticks ends at timer event " << orbit.worstRunTick;
    std::printf("timeline: %lld timer events, %lld drawn; worst step 0.02 %+.6f rad (event %lld), worst run of "
                "%lld events 200 %+.6f rad (ending at event %lld)\n",
                ticks, drawn, orbit.worstStep, orbit.worstStepTick, model_test::kRunTicks, orbit.worstRun,
                orbit.worstRunTick);
    EXPECT_GE(drawn, ticks / drawEvery);
    EXPECT_GT(checkedParticles, drawn / 4) << "the particle was looked for in too few frames";
    if (soak::kResidentMemoryMeaningful && residentAfterWarmUp > 0) {
        const std::size_t residentAtEnd = soak::residentBytes();
        EXPECT_LE(residentAtEnd, residentAfterWarmUp + soak::kAllowedGrowthBytes)
            << "resident memory grew from " << residentAfterWarmUp << " to " << residentAtEnd << " bytes";
    }
}

} // namespace
