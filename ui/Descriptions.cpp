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

std::string whole(double value)
{
    return std::to_string(std::lround(value));
}

std::string degrees(double angle)
{
    return whole(angle) + "°";
}

/// "50 пикселей", "544 пикселя", "1 пиксель".
std::string pixels(double value)
{
    const long n = std::labs(std::lround(value));
    const long last = n % 10;
    const long lastTwo = n % 100;
    const char* word = "пикселей";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            word = "пиксель";
        else if (last >= 2 && last <= 4)
            word = "пикселя";
    }
    return std::to_string(std::lround(value)) + " " + word;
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

} // namespace

PictureText DescribeMainView(const MotionModel& m)
{
    const double angle = angleToField(m);
    const std::string head = std::string(viewName(m)) + ", " + degrees(angle) + ": ";
    const std::string lead = "Угол между скоростью и полем " + degrees(angle) + ". ";
    const std::string radius = "радиус " + pixels(std::fabs(double(m.orbitRadius)));
    switch (pathAt(angle)) {
    case Path::AlongTheField:
        return {head + "прямая вдоль поля",
                lead + "Заряд движется по прямой " + wayAlong(m) + "."};
    case Path::Circle:
        return {head + "окружность", lead + "Заряд движется по окружности поперёк поля: " + radius + "."};
    case Path::Helix:
        break;
    }
    return {head + "винтовая линия", lead + "Заряд движется по винтовой линии: " + radius + ", шаг " +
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
    return {"Скорость: " + degrees(angle) + " к полю", description};
}

PictureText DescribeForce(const MotionModel& m)
{
    // The bar is 2 |vAcross| long, the longest 2 speed: the share is |sin alfa|.
    const double share = std::fabs(double(m.vAcross)) / double(m.speed);
    const std::string percent = whole(100.0 * share) + " %";
    return {"Сила Лоренца — " + percent + " наибольшей", "Длина полосы — модуль силы Лоренца при угле " +
                                                            degrees(angleToField(m)) + " к полю: " + percent +
                                                            " наибольшей, которая бывает при 90°."};
}

std::string DescribeAngle(const MotionModel& m)
{
    return "alfa = " + whole(m.alfa) + "°";
}
