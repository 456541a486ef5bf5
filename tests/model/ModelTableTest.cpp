// The model's arithmetic, bit for bit, against numbers worked out from its
// rules by a program of their own (data/MakeModelTable.cpp). A model that
// evaluates in float instead of double, or reorders a sum, gives other bits
// at some angle or on some tick, though every tolerance would still pass.

#include "model/MotionModel.h"
#include "tests/model/data/ModelTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

namespace model_table {
// What a failing case names as its parameter.
void PrintTo(const Angle& angle, std::ostream* out)
{
    *out << angle.degrees << " degrees";
}
void PrintTo(const Run& run, std::ostream* out)
{
    *out << run.ticks << " ticks at " << run.degrees << " degrees";
}
} // namespace model_table

namespace {

using model_table::Angle;

MotionModel atAngle(int degrees)
{
    MotionModel m;
    m.initDerived();
    for (int done = 0; done != degrees; done += degrees > 0 ? 10 : -10)
        m.stepAngle(degrees > 0 ? 10.0f : -10.0f);
    return m;
}

std::string described(float value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (bits 0x%08x)", double(value), std::bit_cast<std::uint32_t>(value));
    return text;
}

/// Compares a float with the expected bits, and says both numbers when they differ.
testing::AssertionResult hasBits(const char* name, const char*, float value, std::uint32_t expected)
{
    if (std::bit_cast<std::uint32_t>(value) == expected)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << name << " is " << described(value) << ", expected "
                                       << described(std::bit_cast<float>(expected));
}

std::string angleName(int degrees)
{
    return (degrees < 0 ? "minus" : "") + std::to_string(std::abs(degrees)) + "degrees";
}

class StepAngleBits : public testing::TestWithParam<Angle> {};

TEST_P(StepAngleBits, AreTheRulesOwn)
{
    const Angle& expected = GetParam();
    const MotionModel m = atAngle(expected.degrees);
    EXPECT_EQ(m.alfa, static_cast<float>(expected.degrees));
    EXPECT_PRED_FORMAT2(hasBits, m.alfaRad, expected.alfaRad);
    EXPECT_PRED_FORMAT2(hasBits, m.vAlong, expected.vAlong);
    EXPECT_PRED_FORMAT2(hasBits, m.vAcross, expected.vAcross);
    EXPECT_PRED_FORMAT2(hasBits, m.orbitRadius, expected.orbitRadius);
}

INSTANTIATE_TEST_SUITE_P(EveryTenDegrees, StepAngleBits, testing::ValuesIn(model_table::kAngles),
                         [](const testing::TestParamInfo<Angle>& info) { return angleName(info.param.degrees); });

/// FNV-1a over every tick's gridShift, chargeShift and phase, as the table's digest.
class TickDigest {
public:
    void add(float number)
    {
        const auto word = std::bit_cast<std::uint32_t>(number);
        for (int shift = 0; shift < 32; shift += 8) {
            value_ ^= (word >> shift) & 0xFFu;
            value_ *= 1099511628211ull;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 14695981039346656037ull;
};

class TickBits : public testing::TestWithParam<model_table::Run> {};

TEST_P(TickBits, AreTheRulesOwnOnEveryTick)
{
    const model_table::Run& expected = GetParam();
    MotionModel m = atAngle(expected.degrees);
    TickDigest digest;
    for (int tick = 0; tick < expected.ticks; ++tick) {
        m.tick();
        digest.add(m.gridShift);
        digest.add(m.chargeShift);
        digest.add(m.phase);
    }
    EXPECT_PRED_FORMAT2(hasBits, m.gridShift, expected.gridShift);
    EXPECT_PRED_FORMAT2(hasBits, m.chargeShift, expected.chargeShift);
    EXPECT_PRED_FORMAT2(hasBits, m.phase, expected.phase);
    EXPECT_EQ(digest.value(), expected.everyTick) << "some tick on the way differs";
}

INSTANTIATE_TEST_SUITE_P(LongRuns, TickBits, testing::ValuesIn(model_table::kRuns),
                         [](const testing::TestParamInfo<model_table::Run>& info) {
                             return angleName(info.param.degrees) + "_" + std::to_string(info.param.ticks) + "ticks";
                         });

} // namespace
