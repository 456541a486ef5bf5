#include "model/MotionModel.h"
#include "tests/model/OrbitAdvance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

MotionModel startModel()
{
    MotionModel model;
    model.initDerived();
    return model;
}

TEST(MotionModel, StartsWithTheDerivedValues)
{
    const MotionModel m = startModel();
    EXPECT_EQ(m.mode, StationaryCharge);
    EXPECT_EQ(m.vAlong, 20.0f); // a plain copy of the speed, no cosine
    EXPECT_EQ(m.vAcross, 0.0f);
    EXPECT_EQ(m.orbitRadius, 0.0f);
    EXPECT_EQ(m.gridShift, -120.0f);
    EXPECT_EQ(m.depthShift, static_cast<float>(71.0 * 0.7));
    EXPECT_FLOAT_EQ(m.depthShift, 49.70000076f);
    EXPECT_EQ(m.phase, 1.0f);
    EXPECT_EQ(m.chargeShift, 0.0f);
}

TEST(MotionModel, ProgramModelIsSetUpBeforeMainRuns)
{
    EXPECT_EQ(Model.gridShift, -120.0f);
    EXPECT_EQ(Model.vAlong, 20.0f);
}

TEST(MotionModel, GridShiftRunsACycleOf121Ticks)
{
    MotionModel m = startModel();
    std::vector<float> seen;
    for (int i = 0; i < 121; ++i) {
        m.tick();
        seen.push_back(m.gridShift);
    }
    EXPECT_EQ(seen[0], -118.0f);
    EXPECT_EQ(seen[1], -116.0f);
    EXPECT_EQ(seen[119], 120.0f);  // equal to the bound: stays
    EXPECT_EQ(seen[120], -120.0f); // 122 is reset to the opposite bound, overshoot dropped
    for (std::size_t i = 0; i + 1 < 120; ++i)
        EXPECT_EQ(seen[i + 1] - seen[i], 2.0f) << "tick " << i;
}

TEST(MotionModel, ChargeShiftFallsToMinus200ThenJumpsTo200)
{
    MotionModel m = startModel();
    for (int i = 1; i <= 200; ++i) {
        m.tick();
        ASSERT_EQ(m.chargeShift, -static_cast<float>(i));
    }
    m.tick(); // -201 passes the lower bound
    EXPECT_EQ(m.chargeShift, 200.0f);
    m.tick();
    EXPECT_EQ(m.chargeShift, 199.0f);
}

TEST(MotionModel, NegativeVAlongResetsAtTheUpperBound)
{
    MotionModel m = startModel();
    m.stepAngle(180); // vAlong = -20
    m.gridShift = -119.0f;
    m.tick(); // -121 < -120
    EXPECT_EQ(m.gridShift, 120.0f);
    m.chargeShift = 199.5f;
    m.tick(); // 199.5 + 1 > 200
    EXPECT_EQ(m.chargeShift, -200.0f);
}

struct AngleCase {
    float degrees; // reached by steps of 10 from the start
    float alfaRad;
    float vAlong;
    float vAcross;
    float orbitRadius;
};

class StepAngle : public testing::TestWithParam<AngleCase> {};

TEST_P(StepAngle, GivesTheDemonstrationsValues)
{
    const AngleCase& c = GetParam();
    MotionModel m = startModel();
    const int steps = static_cast<int>(std::fabs(c.degrees) / 10);
    for (int i = 0; i < steps; ++i)
        m.stepAngle(c.degrees > 0 ? 10.0f : -10.0f);

    EXPECT_EQ(m.alfa, c.degrees);
    // The expected values are the 57.3-degrees-per-radian ones, written to
    // six significant digits; the tolerance is half the last digit written.
    const auto close = [](float expected) { return std::fabs(expected) * 5e-6 + 1e-7; };
    EXPECT_FLOAT_EQ(m.alfaRad, c.alfaRad);
    EXPECT_NEAR(m.vAlong, c.vAlong, close(c.vAlong));
    EXPECT_NEAR(m.vAcross, c.vAcross, close(c.vAcross));
    EXPECT_EQ(m.orbitRadius, static_cast<float>(5.0 * m.vAcross));
    EXPECT_NEAR(m.orbitRadius, c.orbitRadius, close(c.orbitRadius));
}

INSTANTIATE_TEST_SUITE_P(Table, StepAngle,
                         testing::Values(AngleCase{10, 0.17452008f, 19.6962f, 3.47271f, 17.3636f},
                                         AngleCase{90, 1.5706806f, 0.0023142f, 20.0f, 100.0f},
                                         AngleCase{180, 3.1413612f, -20.0f, 0.0046283f, 0.0231415f},
                                         AngleCase{-10, -0.17452008f, 19.6962f, -3.47271f, -17.3636f},
                                         AngleCase{360, 6.2827225f, 19.999998f, -0.0092567f, -0.0462835f}),
                         [](const testing::TestParamInfo<AngleCase>& info) {
                             const int degrees = static_cast<int>(info.param.degrees);
                             return (degrees < 0 ? "minus" : "") + std::to_string(std::abs(degrees)) + "degrees";
                         });

TEST(MotionModel, At360DegreesTheValuesAreNotQuiteTheStartOnes)
{
    MotionModel m = startModel();
    for (int i = 0; i < 36; ++i)
        m.stepAngle(10);
    EXPECT_EQ(m.alfa, 360.0f); // never wrapped to 0
    EXPECT_NE(m.vAlong, 20.0f);
    EXPECT_LT(m.vAcross, 0.0f);
}

TEST(MotionModel, At90DegreesThePlanesStillCreep)
{
    MotionModel m = startModel();
    for (int i = 0; i < 9; ++i)
        m.stepAngle(10);
    const float before = m.gridShift;
    m.tick();
    EXPECT_NEAR(m.gridShift - before, 0.00023f, 0.00002f);
}

// Up to the tick that would reach 8192 every value is the float that is
// never reduced, so every frame is the one the rule itself gives.
TEST(MotionModel, PhaseIsTheUnreducedOneUntilItWouldReach8192)
{
    MotionModel m = startModel();
    float unreduced = 1.0f;
    int tick = 0;
    for (; tick < 409'000; ++tick) { // 68 minutes at 100 ticks a second
        m.tick();
        unreduced = static_cast<float>(double(unreduced) + double(0.02f));
        ASSERT_EQ(m.phase, unreduced) << "tick " << tick + 1;
    }
    while (static_cast<float>(double(unreduced) + double(0.02f)) < 8192.0f) {
        m.tick();
        ++tick;
        unreduced = static_cast<float>(double(unreduced) + double(0.02f));
        ASSERT_EQ(m.phase, unreduced) << "tick " << tick;
    }
    EXPECT_EQ(tick, 409'181);
    EXPECT_GT(unreduced, 8191.98f);

    // The next sum would round to 8192: 1303 whole turns come off it instead.
    m.tick();
    const double turnsOff = 1303 * 2 * std::numbers::pi;
    EXPECT_EQ(m.phase, static_cast<float>(double(unreduced) + double(0.02f) - turnsOff));
    EXPECT_NEAR(m.phase, 5.02, 0.01);
}

// A float phase that grows without end turns the orbit 2.3 % slow from 8192
// on and stops it at 2^19; the turns taken off must keep it at its step.
TEST(MotionModel, OrbitKeepsItsStepFor30MillionTicks)
{
    using namespace model_test;
    MotionModel m = startModel();
    m.stepAngle(10); // both offsets move, at their own pace
    OrbitAdvance orbit;
    for (long long tick = 1; tick <= 30'000'000; ++tick) {
        const float before = m.phase;
        m.tick();
        orbit.add(before, m.phase);
        if (!std::isfinite(m.phase) || !(m.phase < kPhaseLimit) || !(std::fabs(m.gridShift) <= m.planeSpacing)
            || !(std::fabs(m.chargeShift) <= m.centerY))
            FAIL() << "tick " << tick << ": phase " << m.phase << ", gridShift " << m.gridShift << ", chargeShift "
                   << m.chargeShift;
    }
    EXPECT_LE(std::fabs(orbit.worstStep), kPhaseStepTolerance) << "the worst step is tick " << orbit.worstStepTick;
    EXPECT_LE(std::fabs(orbit.worstRun), kRunTolerance)
        << "the worst run of " << kRunTicks << " ticks ends at tick " << orbit.worstRunTick;
    RecordProperty("WorstStepError", std::to_string(orbit.worstStep));
    RecordProperty("WorstRunError", std::to_string(orbit.worstRun));
}

} // namespace
