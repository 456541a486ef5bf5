// Writes ModelTable.h, the motion model's numbers worked out afresh from its
// rules, for the tests that pin the model bit for bit. It shares no code
// with the model, and its rules are written from their wording, not from the
// model's code: a change in how the model computes shows as a difference
// from this table, not as a second copy of the same change. Before it writes
// anything it checks its reading against the examples the rules work out
// (differencesFromTheRulesExamples), so that a misreading both might share
// stops it.
//
// The rules, as the demonstration has them: every quantity is a 32-bit
// float; each rule evaluates its expression in double from the stored values
// and rounds the result to float when it stores it. The particle's offset
// from the orbit centre is rounded to float before it is used.
//
// The build makes this program as `make_model_table`, and the test
// ModelTable.IsWhatItsGeneratorWrites checks that the table kept beside it
// is its output. After a deliberate change of a rule, here and in the model
// alike, remake the table with
//
//     build/tests/make_model_table > tests/model/data/ModelTable.h
//
// (or c++ -std=c++20 -O2 on this file alone: it needs the standard library only).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kRadiansPerDegree = 0.017452006980802793; // 1 / 57.3, the demonstration's divisor
constexpr double kFullTurn = 6.283185307179586;            // 2 pi
constexpr float kPhaseLimit = 8192.0f;     // where a float would start losing the 0.02 step
constexpr double kTurnsTakenOff = 1303.0;  // the most whole turns below 8192: 8186.99 rad
constexpr int kLastUnreducedTick = 409181; // phase 8191.99; the next tick takes the turns off

constexpr float kSpeed = 20.0f;
constexpr float kPhaseStep = 0.02f;
constexpr float kPlaneSpacing = 120.0f;
constexpr float kCenterX = 220.0f;
constexpr float kCenterY = 200.0f;
constexpr float kChargeRadius = 5.0f;

struct State {
    float alfa = 0.0f;
    float alfaRad = 0.0f;
    float phase = 1.0f;
    float vAlong = kSpeed; // a plain copy of the speed at start, no cosine
    float vAcross = 0.0f;
    float orbitRadius = 0.0f;
    float gridShift = -kPlaneSpacing;
    float chargeShift = 0.0f;
};

float toFloat(double value)
{
    return static_cast<float>(value);
}

std::uint32_t bits(float value)
{
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

/// One click of an angle button.
void turnBy(State& s, float degrees)
{
    s.alfa = toFloat(double(s.alfa) + double(degrees));
    s.alfaRad = toFloat(double(s.alfa) * kRadiansPerDegree);
    s.vAlong = toFloat(std::cos(double(s.alfaRad)) * double(kSpeed));
    s.vAcross = toFloat(std::sin(double(s.alfaRad)) * double(kSpeed));
    s.orbitRadius = toFloat(5.0 * double(s.vAcross));
}

/// From the start, the angle reached by clicks of 10 degrees.
State atAngle(int degrees)
{
    State s;
    for (int done = 0; done != degrees; done += degrees > 0 ? 10 : -10)
        turnBy(s, degrees > 0 ? 10.0f : -10.0f);
    return s;
}

/// Where a value lies against the closed range [-bound, bound]: a bound
/// itself is inside (the rules' comparisons are strict).
enum class Side { Inside, Above, Below };

Side sideOf(float value, float bound)
{
    if (value > bound)
        return Side::Above;
    if (value < -bound)
        return Side::Below;
    return Side::Inside; // NaN too: neither comparison holds
}

/// A value gone out of the range starts again at the far end of it, all of
/// its overshoot forgotten. The rules' second test comes after the first has
/// put the value at -bound, where it cannot hold: one answer per side.
float keptWithin(float value, float bound)
{
    switch (sideOf(value, bound)) {
    case Side::Above:
        return -bound;
    case Side::Below:
        return bound;
    case Side::Inside:
        break;
    }
    return value;
}

/// One timer event.
void advance(State& s)
{
    s.gridShift = keptWithin(toFloat(double(s.gridShift) + 0.1 * double(s.vAlong)), kPlaneSpacing);
    double phase = double(s.phase) + double(kPhaseStep);
    if (toFloat(phase) >= kPhaseLimit)
        phase -= kTurnsTakenOff * kFullTurn;
    s.phase = toFloat(phase);
    s.chargeShift = keptWithin(toFloat(double(s.chargeShift) - 0.05 * double(s.vAlong)), kCenterY);
}

/// Every tick's gridShift, chargeShift and phase folded in (FNV-1a, 64 bits).
struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    void add(float number)
    {
        const std::uint32_t word = bits(number);
        for (int shift = 0; shift < 32; shift += 8) {
            value ^= (word >> shift) & 0xFFu;
            value *= 1099511628211ull;
        }
    }
};

/// Where a frame draws the particle: its box as the four Ellipse arguments
/// and, in the stationary-charge view, the end of the radius line.
struct Particle {
    int left, top, right, bottom;
    int lineX, lineY;
    bool operator==(const Particle&) const = default;
};

enum View { StationaryCharge = 1, StationaryField = 2 };

template <class Offset>
Particle particleOf(const State& s, View view)
{
    const Offset dx = Offset(std::cos(double(s.phase)) * double(s.orbitRadius));
    const Offset dy = Offset(std::sin(double(s.phase)) * (0.7 * double(s.orbitRadius)));
    const double x = double(kCenterX) + double(dx);
    const double y = double(kCenterY) + double(dy);
    const double r = kChargeRadius;
    const double shift = view == StationaryCharge ? 0.0 : double(s.chargeShift);
    Particle p{int(x - r), int(y + r + shift), int(x + r), int(y - r + shift), 0, 0};
    if (view == StationaryCharge) {
        p.lineX = int(double(kCenterX) + double(dx));
        p.lineY = int(double(kCenterY) + double(dy));
    }
    return p;
}

void printAngles()
{
    std::printf("/// After clicks of 10 degrees from the start, at every multiple of 10 from -360 to 360.\n"
                "struct Angle {\n    int degrees;\n    std::uint32_t alfaRad, vAlong, vAcross, orbitRadius;\n};\n\n"
                "inline constexpr Angle kAngles[] = {\n");
    for (int degrees = -360; degrees <= 360; degrees += 10) {
        const State s = atAngle(degrees);
        std::printf("    {%d, 0x%08xu, 0x%08xu, 0x%08xu, 0x%08xu}, // %.9g %.9g %.9g %.9g\n", degrees, bits(s.alfaRad),
                    bits(s.vAlong), bits(s.vAcross), bits(s.orbitRadius), s.alfaRad, s.vAlong, s.vAcross,
                    s.orbitRadius);
    }
    std::printf("};\n\n");
}

void printRuns()
{
    struct Wanted {
        int degrees;
        int ticks;
    };
    // The angles and lengths where a frame of a phase reduced too early was
    // seen to differ, the last tick before the turns come off and the first
    // with them off, and long runs beyond it.
    const Wanted wanted[] = {{90, 150000},
                             {10, 200000},
                             {-30, 250000},
                             {180, kLastUnreducedTick},
                             {250, kLastUnreducedTick + 1},
                             {-360, 600000},
                             {40, 1000000}};
    std::printf("/// After `ticks` timer events at the angle: the offsets and the phase, and a digest of\n"
                "/// every tick's three values (FNV-1a over their bits, gridShift, chargeShift, phase).\n"
                "struct Run {\n    int degrees;\n    int ticks;\n"
                "    std::uint32_t gridShift, chargeShift, phase;\n    std::uint64_t everyTick;\n};\n\n"
                "inline constexpr Run kRuns[] = {\n");
    for (const Wanted& w : wanted) {
        State s = atAngle(w.degrees);
        Digest digest;
        for (int tick = 0; tick < w.ticks; ++tick) {
            advance(s);
            digest.add(s.gridShift);
            digest.add(s.chargeShift);
            digest.add(s.phase);
        }
        std::printf("    {%d, %d, 0x%08xu, 0x%08xu, 0x%08xu, 0x%016llxull}, // %.9g %.9g %.9g\n", w.degrees, w.ticks,
                    bits(s.gridShift), bits(s.chargeShift), bits(s.phase),
                    static_cast<unsigned long long>(digest.value), s.gridShift, s.chargeShift, s.phase);
    }
    std::printf("};\n\n");
}

void printParticles()
{
    // The frames where an offset kept in double instead of rounded to float
    // would move the box or the radius line by a pixel: the first two (or
    // one, where the search finds no more) of each angle and view, before
    // and after the turns come off, and one ordinary frame of each.
    struct Search {
        int degrees;
        View view;
        int from;
    };
    const Search searches[] = {{90, StationaryCharge, 1},
                               {90, StationaryField, 1},
                               {10, StationaryCharge, 1},
                               {-30, StationaryField, 1},
                               {250, StationaryCharge, 1},
                               {-90, StationaryField, 1},
                               {130, StationaryCharge, kLastUnreducedTick - 100},
                               {-120, StationaryField, kLastUnreducedTick - 100}};
    constexpr int kSearchedTicks = 300000;
    constexpr int kTellingFrames = 2;

    std::printf("/// The particle of the frame drawn at timer event `ticks`, at the angle, in the view:\n"
                "/// the Ellipse's four arguments and, in the stationary-charge view, the end of the\n"
                "/// radius line (0 in the other). `telling` marks a frame whose box or line an\n"
                "/// offset kept in double would move.\n"
                "struct Particle {\n    int degrees;\n    int view;\n    int ticks;\n"
                "    int left, top, right, bottom;\n    int lineX, lineY;\n    bool telling;\n};\n\n"
                "inline constexpr Particle kParticles[] = {\n");
    for (const Search& search : searches) {
        State s = atAngle(search.degrees);
        int found = 0;
        bool ordinaryShown = false;
        for (int tick = 1; tick < search.from + kSearchedTicks && found < kTellingFrames; ++tick) {
            advance(s);
            if (tick < search.from)
                continue;
            const Particle rounded = particleOf<float>(s, search.view);
            const bool telling = !(rounded == particleOf<double>(s, search.view));
            const bool ordinary = !ordinaryShown && tick >= search.from + 99;
            if (!telling && !ordinary)
                continue;
            found += telling;
            ordinaryShown = ordinaryShown || ordinary;
            std::printf("    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %s},\n", search.degrees, int(search.view), tick,
                        rounded.left, rounded.top, rounded.right, rounded.bottom, rounded.lineX, rounded.lineY,
                        telling ? "true" : "false");
        }
    }
    std::printf("};\n\n");
}

/// This reading of the rules against the examples the rules themselves
/// work out: a reading that gets them wrong writes no table. Returns what
/// differs, empty when all agree.
std::vector<std::string> differencesFromTheRulesExamples()
{
    std::vector<std::string> wrong;
    const auto expect = [&](bool holds, const std::string& what) {
        if (!holds)
            wrong.push_back(what);
    };
    State s = atAngle(0);
    expect(s.vAlong == 20.0f && s.vAcross == 0.0f && s.orbitRadius == 0.0f, "the start's speeds");
    // gridShift: -120, -118, ..., 118, 120 (a bound stays), then 122 comes
    // back as -120: a cycle of 121 ticks. chargeShift: 0, -1, ..., -200
    // (stays), then -201 comes back as 200 and falls again.
    for (int tick = 1; tick <= 2 * 121; ++tick) {
        advance(s);
        const int inCycle = tick % 121;
        expect(s.gridShift == float(-120 + 2 * inCycle), "gridShift after tick " + std::to_string(tick));
        const float charge = tick <= 200 ? float(-tick) : float(200 - (tick - 201));
        expect(s.chargeShift == charge, "chargeShift after tick " + std::to_string(tick));
    }
    const auto near = [](float value, double wanted, double within) { return std::fabs(double(value) - wanted) <= within; };
    s = atAngle(10);
    expect(s.alfa == 10.0f && near(s.alfaRad, 0.17452008, 5e-9) && near(s.vAlong, 19.6962, 5e-5)
               && near(s.vAcross, 3.47271, 5e-6) && near(s.orbitRadius, 17.3636, 5e-5),
           "one click up");
    s = atAngle(90);
    expect(near(s.vAlong, 0.0023142, 5e-8) && near(s.vAcross, 20.0, 5e-6), "90 degrees");
    s = atAngle(180);
    expect(near(s.vAlong, -20.0, 5e-6) && near(s.vAcross, 0.0046283, 5e-8), "180 degrees");
    const float gridBefore = s.gridShift, chargeBefore = s.chargeShift;
    advance(s);
    // The planes move up, out of the range at once from -120: back at 120.
    expect(s.gridShift == 120.0f && gridBefore == -120.0f, "180 degrees: the planes go up past -120 to 120");
    expect(s.chargeShift > chargeBefore, "180 degrees: the particle moves down");
    s = atAngle(-10);
    expect(near(s.vAcross, -3.47271, 5e-6) && near(s.orbitRadius, -17.3636, 5e-5), "one click down");
    s = atAngle(360);
    expect(near(s.vAlong, 19.999998, 5e-7) && near(s.vAcross, -0.0092567, 5e-8), "360 degrees");
    return wrong;
}

} // namespace

int main()
{
    if (const std::vector<std::string> wrong = differencesFromTheRulesExamples(); !wrong.empty()) {
        std::fprintf(stderr, "make_model_table: this reading of the rules misses their own examples:\n");
        for (const std::string& what : wrong)
            std::fprintf(stderr, "  %s\n", what.c_str());
        return 1;
    }
    std::printf("// The motion model's numbers, worked out from its rules by MakeModelTable.cpp\n"
                "// beside this file. Made by that program, never edited by hand.\n"
                "#pragma once\n\n#include <cstdint>\n\nnamespace model_table {\n\n");
    printAngles();
    printRuns();
    printParticles();
    std::printf("} // namespace model_table\n");
    return 0;
}
