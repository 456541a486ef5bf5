#pragma once
// How far the orbit turns, tick by tick and over runs of ticks, for the
// long runs that check that the phase keeps its step.

#include "model/MotionModel.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace model_test {

inline constexpr double kPhaseStep = 0.02; // radians per tick
// The ticks that cross 2048 and 4096 round to the coarser spacing above
// them: up to 0.000225 off the step.
inline constexpr double kPhaseStepTolerance = 0.00025;
// From 512 to 8192 every step is 0.02001953125 (41 units of 2^-11, 82 of
// 2^-12 and so on), so 10 000 of them come to 200.195: what the unreduced
// float itself gives over most of its first 68 minutes.
inline constexpr long long kRunTicks = 10'000;
inline constexpr double kRunTolerance = 0.2;

/// Follows the phase from tick to tick, the whole turns it loses included,
/// and keeps the worst step and the worst run of kRunTicks ticks.
class OrbitAdvance {
public:
    /// The phase before and after one tick; returns that tick's step.
    double add(float before, float after)
    {
        double step = double(after) - double(before);
        if (step < 0)
            step += kWholeTurns;
        ++ticks_;
        if (std::fabs(step - kPhaseStep) > std::fabs(worstStep)) {
            worstStep = step - kPhaseStep;
            worstStepTick = ticks_;
        }
        angle_ += step;
        const auto slot = [](long long tick) { return static_cast<std::size_t>(tick % (kRunTicks + 1)); };
        if (ticks_ >= kRunTicks) {
            const double run = angle_ - turned_[slot(ticks_ - kRunTicks)];
            if (std::fabs(run - kRunTicks * kPhaseStep) > std::fabs(worstRun)) {
                worstRun = run - kRunTicks * kPhaseStep;
                worstRunTick = ticks_;
            }
        }
        turned_[slot(ticks_)] = angle_;
        return step;
    }

    double worstStep = 0.0;      ///< step - 0.02 where it is largest
    long long worstStepTick = 0; ///< the tick that made it, counted from 1
    double worstRun = 0.0;       ///< run of kRunTicks steps - 200 where it is largest
    long long worstRunTick = 0;  ///< the last tick of that run

private:
    static constexpr double kWholeTurns = 2 * std::numbers::pi * kPhaseTurnsTakenOff;
    long long ticks_ = 0;
    double angle_ = 0.0;                                     // turned since the start, unwrapped
    std::vector<double> turned_ = std::vector<double>(kRunTicks + 1, 0.0); // angle_ at the last ticks
};

} // namespace model_test
