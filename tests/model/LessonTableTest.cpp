// The help's lesson gives, for every angle the buttons reach from 0 to 90
// degrees, the radius, the pitch and the period a class can measure on the
// screen. They are checked here against what the model does when it runs,
// so that a change to the motion cannot leave the lesson's numbers behind.

#include "model/MotionModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// What the picture shows at one angle, measured by running the timer.
struct Measured {
    double radius = 0;        ///< px, the horizontal half-axis of the orbit
    double period = 0;        ///< timer events for one turn
    double planesPerTurn = 0; ///< px the planes travel in one turn, stationary-charge view
    double chargePerTurn = 0; ///< px the particle travels in one turn, stationary-field view
};

Measured measure(int clicks)
{
    MotionModel m;
    m.initDerived();
    for (int i = 0; i < clicks; ++i)
        m.stepAngle(10.0f);

    Measured result;
    result.radius = std::abs(m.orbitRadius);
    const double start = m.phase;
    int ticks = 0;
    while (double(m.phase) - start < 2 * std::numbers::pi) {
        const double planes = m.gridShift;
        const double charge = m.chargeShift;
        m.tick();
        ++ticks;
        double planesStep = double(m.gridShift) - planes;
        double chargeStep = charge - double(m.chargeShift);
        // The planes repeat every 120 px and jump back by two of them; the
        // particle leaves at the top and comes back at the bottom.
        if (planesStep < -m.planeSpacing)
            planesStep += 2 * double(m.planeSpacing);
        if (chargeStep < -m.centerY)
            chargeStep += 2 * double(m.centerY);
        result.planesPerTurn += planesStep;
        result.chargePerTurn += chargeStep;
    }
    // The last event overshoots the turn by a fraction of a step.
    const double overshoot = (double(m.phase) - start - 2 * std::numbers::pi) / double(m.phaseStep);
    result.period = ticks - overshoot;
    result.planesPerTurn *= result.period / ticks;
    result.chargePerTurn *= result.period / ticks;
    return result;
}

std::string lessonText()
{
    std::ifstream in(KESTAVIN_SOURCE_DIR "/help/Kestavin.hlp", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string help = text.str();
    const std::size_t lesson = help.find("#topic Lesson ");
    if (lesson == std::string::npos)
        return {};
    return help.substr(lesson, help.find("\n#topic ", lesson + 1) - lesson);
}

/// The cells of the table row that starts "| <degrees>° |", empty if none.
std::vector<std::string> row(const std::string& lesson, int degrees)
{
    const std::string start = "\n| " + std::to_string(degrees) + "° |";
    const std::size_t at = lesson.find(start);
    if (at == std::string::npos)
        return {};
    const std::size_t cellsStart = at + start.size();
    const std::string line = lesson.substr(cellsStart, lesson.find('\n', cellsStart) - cellsStart);
    std::vector<std::string> cells;
    std::istringstream parts(line);
    std::string cell;
    while (std::getline(parts, cell, '|'))
        cells.push_back(cell);
    return cells;
}

/// The number a cell starts with, decimal comma and all; NaN for a cell of words.
double number(std::string cell)
{
    for (std::size_t nbsp; (nbsp = cell.find("\u00a0")) != std::string::npos;)
        cell.replace(nbsp, 2, " ");
    for (char& c : cell)
        if (c == ',')
            c = '.';
    char* end = nullptr;
    const double value = std::strtod(cell.c_str(), &end);
    return end == cell.c_str() ? std::nan("") : value;
}

class LessonTable : public testing::TestWithParam<int> {};

TEST_P(LessonTable, GivesWhatThePictureShows)
{
    const int degrees = GetParam();
    const std::vector<std::string> cells = row(lessonText(), degrees);
    ASSERT_EQ(cells.size(), 5u) << "no row for " << degrees << " degrees in the lesson's table";
    const Measured seen = measure(degrees / 10);

    // Pixels to the nearest one, the turn to the nearest timer event, and the
    // planes' pause of one event each time they jump back (at 0 degrees).
    const auto tolerance = [](double value) { return value < 1 ? 0.01 : 3.0; };
    EXPECT_NEAR(number(cells[0]), seen.radius, 0.5) << "radius";
    if (degrees > 0) {
        // "width × height" of the ellipse the particle's centre runs on.
        const std::string& ellipse = cells[1];
        EXPECT_NEAR(number(ellipse), 2 * seen.radius, 1.0) << "ellipse width";
        EXPECT_NEAR(number(ellipse.substr(ellipse.find("×") + std::string("×").size())), 2 * 0.7 * seen.radius, 1.0) << "ellipse height";
    }
    EXPECT_NEAR(number(cells[2]), seen.planesPerTurn, tolerance(seen.planesPerTurn)) << "pitch, stationary charge";
    EXPECT_NEAR(number(cells[3]), seen.chargePerTurn, tolerance(seen.chargePerTurn)) << "pitch, stationary field";
    EXPECT_NEAR(number(cells[4]), seen.period, 0.5) << "period";
}

INSTANTIATE_TEST_SUITE_P(ButtonAngles, LessonTable, testing::Range(0, 100, 10),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "degrees"; });

} // namespace
