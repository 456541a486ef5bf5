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

/// `phase` is never reduced while a float still carries the 0.02 step: up
/// to 8192 every tick advances it by 0.0200195 (from 512 on) or closer, and
/// by 0.02 within 0.00025 on the ticks that cross a power of two. From 8192
/// on the step rounds to 0.0195 (2.3 % slow), from 65536 on to 0.0234 (17 %
/// fast) and worse, and from 2^19 on (after 64 hours) it is lost: the orbit
/// stops. So the tick whose phase would reach kPhaseLimit takes whole turns
/// off instead, the most that fit below it (1303 x 2 pi = 8186.99), and the
/// phase starts again near 5. That is first tick 409 182, after 68 minutes
/// at 100 ticks a second; every value up to there is the unreduced one.
inline constexpr float kPhaseLimit = 8192.0f;
inline constexpr double kPhaseTurnsTakenOff = 1303.0;
