#include "MotionModel.h"

#include <cmath>
#include <numbers>

MotionModel Model = [] {
    MotionModel model;
    model.initDerived();
    return model;
}();

namespace {

// Degrees per radian as the demonstration has always counted them: 57.3,
// not 180/pi, so that 90 degrees is 1.5706806 rad and the planes still creep.
constexpr double kRadiansPerDegree = 1.0 / 57.3;
constexpr double kPerspective = 0.7;
constexpr double kWholeTurnsTakenOff = 2.0 * std::numbers::pi * kPhaseTurnsTakenOff;

float stored(double value)
{
    return static_cast<float>(value);
}

/// A value past either bound starts again at the opposite one, its overshoot
/// dropped; a value equal to a bound stays. The two tests run one after the
/// other, as two separate rules.
float wrapToBound(float value, float bound)
{
    if (value > bound)
        value = -bound;
    if (-bound > value)
        value = bound;
    return value;
}

} // namespace

void MotionModel::initDerived()
{
    vAlong = speed;
    orbitRadius = stored(5.0 * vAcross);
    gridShift = -planeSpacing;
    depthShift = stored(double(planeDepth) * kPerspective);
}

void MotionModel::tick()
{
    gridShift = wrapToBound(stored(double(gridShift) + 0.1 * double(vAlong)), planeSpacing);
    // The turns come off the unrounded sum, so that the tick that takes them
    // off advances the angle by the same step as every other.
    double nextPhase = double(phase) + double(phaseStep);
    if (stored(nextPhase) >= kPhaseLimit)
        nextPhase -= kWholeTurnsTakenOff;
    phase = stored(nextPhase);
    chargeShift = wrapToBound(stored(double(chargeShift) - 0.05 * double(vAlong)), centerY);
}

void MotionModel::stepAngle(float deltaDegrees)
{
    alfa = stored(double(alfa) + double(deltaDegrees));
    alfaRad = stored(double(alfa) * kRadiansPerDegree);
    vAlong = stored(std::cos(double(alfaRad)) * double(speed));
    vAcross = stored(std::sin(double(alfaRad)) * double(speed));
    orbitRadius = stored(5.0 * double(vAcross));
}
