#include "Descriptions.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

enum class Path { AlongTheField, Circle, Helix };

/// The angle between the velocity and the field, 0 to 180 degrees, from
/// alfa, which the buttons step without bound (-10 and 370 are both 10).
double angleToField(const MotionModel& m)
{
    double a = std::fmod(double(m.alfa), 360.0);
    if (a < 0)
        a += 360.0;
    return a <= 180.0 ? a : 360.0 - a;
}

/// By the angle, not by the velocities: 57.3 degrees a radian leaves a
/// trace of vAlong at 90 degrees and of vAcross at 180, which no picture shows.
Path pathAt(double angle)
{
    constexpr double kTolerance = 1e-3;
    if (angle < kTolerance || angle > 180.0 - kTolerance)
        return Path::AlongTheField;
    if (std::fabs(angle - 90.0) < kTolerance)
        return Path::Circle;
    return Path::Helix;
}

/// A whole number with its noun in the case Russian puts after it: "1
/// градус", "2 градуса", "5 градусов", "11 градусов", "21 градус". Written
/// out, so that speech reads a word where it would name a sign ("°", "%").
std::string counted(double value, const char* one, const char* few, const char* many)
{
    const long n = std::labs(std::lround(value));
    const long last = n % 10;
    const long lastTwo = n % 100;
    const char* word = many;
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = one;
        else if (last >= 2 && last <= 4)
            word = few;
    }
    // A sign before a number is read as a dash, or dropped.
    return (std::lround(value) < 0 ? "минус " : "") + std::to_string(n) + " " + word;
}

std::string degrees(double angle)
{
    return counted(angle, "градус", "градуса", "градусов");
}

std::string pixels(double value)
{
    return counted(value, "пиксель", "пикселя", "пикселей");
}

std::string percent(double value)
{
    return counted(value, "процент", "процента", "процентов");
}

const char* viewName(const MotionModel& m)
{
    return m.mode == StationaryCharge ? "Неподвижный заряд" : "Неподвижное поле";
}

/// How far the particle moves along the field in the picture in one turn of
/// its orbit: the views move it at different rates a tick (the charge view
/// scrolls the planes by 0.1 vAlong, the field view moves the disc by
/// 0.05 vAlong), over 2 pi / phaseStep ticks a turn.
double pitchInPixels(const MotionModel& m)
{
    const double perTick = (m.mode == StationaryCharge ? 0.1 : 0.05) * double(m.vAlong);
    return std::fabs(perTick) * (2.0 * std::numbers::pi / double(m.phaseStep));
}

/// The field points up the picture; the particle goes its way while vAlong > 0.
const char* wayAlong(const MotionModel& m)
{
    return m.vAlong >= 0 ? "вдоль поля, вверх" : "против поля, вниз";
}

/// The path in a few words: "винтовая линия, радиус 50 пикселей, шаг 544
/// пикселя, вдоль поля, вверх".
std::string pathInWords(const MotionModel& m, double angle)
{
    const std::string radius = "радиус " + pixels(std::fabs(double(m.orbitRadius)));
    switch (pathAt(angle)) {
    case Path::AlongTheField:
        return std::string("прямая ") + wayAlong(m);
    case Path::Circle:
        return "окружность поперёк поля, " + radius;
    case Path::Helix:
        break;
    }
    return "винтовая линия, " + radius + ", шаг " + pixels(pitchInPixels(m)) + ", " + wayAlong(m);
}

} // namespace

// No colon, dash or sign in these: speech reads them out by name ("двоеточие",
// "тире") or drops them, and says a number's unit only when it is a word.
PictureText DescribeMainView(const MotionModel& m)
{
    const double angle = angleToField(m);
    const std::string head = std::string(viewName(m)) + ", " + degrees(angle) + ", ";
    const std::string lead = "Угол между скоростью и полем " + degrees(angle) + ". ";
    const std::string radius = "радиус " + pixels(std::fabs(double(m.orbitRadius)));
    switch (pathAt(angle)) {
    case Path::AlongTheField:
        return {head + (m.vAlong >= 0 ? "прямая вдоль поля" : "прямая против поля"),
                lead + "Заряд движется по прямой " + wayAlong(m) + "."};
    case Path::Circle:
        return {head + "окружность", lead + "Заряд движется по окружности поперёк поля, " + radius + "."};
    case Path::Helix:
        break;
    }
    return {head + "винтовая линия", lead + "Заряд движется по винтовой линии, " + radius + ", шаг " +
                                         pixels(pitchInPixels(m)) + ", " + wayAlong(m) + "."};
}

PictureText DescribeVelocity(const MotionModel& m)
{
    const double angle = angleToField(m);
    std::string description;
    switch (pathAt(angle)) {
    case Path::AlongTheField:
        description = angle < 90.0 ? "Вектор скорости направлен вдоль поля, вверх."
                                   : "Вектор скорости направлен против поля, вниз.";
        break;
    default:
        // The panel turns the line clockwise from straight up as alfa grows.
        description = "Вектор скорости под углом " + degrees(angle) + " к полю, наклонён " +
                      (std::sin(double(m.alfaRad)) > 0 ? "вправо" : "влево") + ".";
        break;
    }
    return {"Скорость, " + degrees(angle) + " к полю", description};
}

PictureText DescribeForce(const MotionModel& m)
{
    // The bar is 2 |vAcross| long, the longest 2 speed: the share is |sin alfa|.
    const double share = std::fabs(double(m.vAcross)) / double(m.speed);
    const std::string part = percent(100.0 * share) + " от наибольшей";
    // "При угле в 90 градусов", not "при 90 градусах": speech reads the
    // numeral as it is written, in the nominative, which "в" asks for.
    return {"Сила Лоренца, " + part, "Длина полосы показывает модуль силы Лоренца при угле в " +
                                        degrees(angleToField(m)) + " к полю, " + part +
                                        ", которая бывает при угле в 90 градусов."};
}

std::string DescribeStepButton(int step)
{
    return std::string(step < 0 ? "Уменьшает" : "Увеличивает") + " угол на " + degrees(std::abs(step));
}

std::string AnnounceAngle(const MotionModel& m)
{
    const double angle = angleToField(m);
    std::string sentence = "Угол " + degrees(double(m.alfa));
    if (std::lround(double(m.alfa)) != std::lround(angle))
        sentence += ", к полю " + degrees(angle);
    return sentence + ", " + pathInWords(m, angle) + ".";
}

std::string AnnounceView(const MotionModel& m)
{
    return viewName(m);
}
