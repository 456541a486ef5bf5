#pragma once
// Every quantity of the demonstration, and the rules that change them.
//
// All fields but `mode` are 32-bit floats. Each rule evaluates its
// expression in double precision from the stored values and rounds the
// result to 32 bits when it stores it, so the numbers come out the same on
// every machine.

#include <cstdint>

/// The view selector: code that branches on it tests for StationaryCharge
/// and takes every other value as StationaryField.
enum ViewMode : std::int32_t {
    StationaryCharge = 1, ///< "Неподвижный заряд": the orbit centre stays, the planes scroll
    StationaryField = 2,  ///< "Неподвижное поле": one plane stays, the particle drifts
};

struct MotionModel {
    std::int32_t mode = StationaryCharge;
    float speed = 20.0f;
    float alfa = 0.0f;    ///< degrees between velocity and field, unbounded
    float alfaRad = 0.0f;
    float phase = 1.0f;   ///< orbit angle in radians
    float phaseStep = 0.02f;
    float vAlong = 0.0f;  ///< velocity along the field, set by initDerived
    float vAcross = 0.0f; ///< velocity across the field
    float orbitRadius = 0.0f;
    float chargeRadius = 5.0f;
    float centerX = 220.0f;
    float centerY = 200.0f; ///< also the bound of chargeShift
    float chargeShift = 0.0f;
    float arrowOriginX = 90.0f;
    float arrowOriginY = 70.0f;
    float planeSpacing = 120.0f; ///< also the bound of gridShift
    float gridShift = 0.0f;      ///< set by initDerived
    float planeHalfWidth = 100.0f;
    float planeDepth = 71.0f;
    float depthShift = 0.0f; ///< set by initDerived

    /// Once, before the window exists: the quantities derived from the start values.
    void initDerived();
    /// One animation step, in both views whichever is shown.
    void tick();
    /// Turns the velocity against the field by `deltaDegrees`.
    void stepAngle(float deltaDegrees);
};

/// The one model of the program, set up by initDerived before main runs.
extern MotionModel Model;

/// `phase` is kept below this bound by taking off whole turns: a float that
/// grows without end loses the 0.02 step to rounding (2 % after 3 hours at
/// 100 ticks a second, nothing at all after 64). Below 2048 a float resolves
/// the step to 0.0001 on every tick, the ones that cross a power of two
/// included. 320 turns (2010.6 rad) are reached after 100 480 ticks, about
/// 17 minutes; up to there every value is the unreduced one.
inline constexpr double kPhaseTurnsKept = 320.0;
