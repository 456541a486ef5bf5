// Where the particle is drawn, to the pixel, on frames picked by the model's
// table generator (tests/model/data/MakeModelTable.cpp): most are frames on
// which an offset from the orbit centre kept in double, not rounded to float
// before use, would move the disc or the radius line by one pixel.

#include "RenderFixture.h"
#include "tests/model/data/ModelTable.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace model_table {
// What a failing case names as its parameter.
void PrintTo(const Particle& frame, std::ostream* out)
{
    *out << "frame " << frame.ticks << " at " << frame.degrees << " degrees, view " << frame.view;
}
} // namespace model_table

namespace {

using model_table::Particle;
using vcl::CanvasCall;

class ParticleOnItsOrbit : public render_test::RenderTest, public testing::WithParamInterface<Particle> {};

TEST_P(ParticleOnItsOrbit, IsWhereTheRulesPutIt)
{
    const Particle& expected = GetParam();
    for (int done = 0; done != expected.degrees; done += expected.degrees > 0 ? 10 : -10)
        Model.stepAngle(expected.degrees > 0 ? 10.0f : -10.0f);
    Model.mode = expected.view;
    for (int tick = 1; tick < expected.ticks; ++tick)
        Model.tick();

    StartRecording(*canvas1());
    frame();
    const std::vector<CanvasCall> calls = StopRecording(*canvas1());

    const CanvasCall* disc = nullptr;
    const CanvasCall* radius = nullptr;
    for (const CanvasCall& call : calls) {
        if (call.op == CanvasCall::Ellipse && call.brushColor == vcl::clRed)
            disc = &call;
        if (disc && call.op == CanvasCall::LineTo)
            radius = &call;
    }
    ASSERT_NE(disc, nullptr) << "no red disc drawn";
    EXPECT_EQ((std::vector<int>{disc->x1, disc->y1, disc->x2, disc->y2}),
              (std::vector<int>{expected.left, expected.top, expected.right, expected.bottom}))
        << (expected.telling ? "a frame where an offset kept in double is drawn elsewhere" : "");
    if (expected.view == StationaryCharge) {
        ASSERT_NE(radius, nullptr) << "no radius line drawn";
        EXPECT_EQ((std::vector<int>{radius->x1, radius->y1}), (std::vector<int>{expected.lineX, expected.lineY}));
    } else {
        EXPECT_EQ(radius, nullptr) << "the stationary-field view has no radius line";
    }
}

INSTANTIATE_TEST_SUITE_P(ChosenFrames, ParticleOnItsOrbit, testing::ValuesIn(model_table::kParticles),
                         [](const testing::TestParamInfo<Particle>& info) {
                             const Particle& p = info.param;
                             return (p.degrees < 0 ? "minus" : "") + std::to_string(std::abs(p.degrees))
                                    + (p.view == StationaryCharge ? "degreesCharge_" : "degreesField_")
                                    + std::to_string(p.ticks) + "ticks";
                         });

} // namespace
