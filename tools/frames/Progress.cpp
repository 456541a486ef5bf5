/*
 * Turns counted steps into a percentage and a time left, kept on one terminal line. When a line is
 * due, advance() sends the text of progressText() through show() to put(). The length last shown
 * tells show() and the destructor how much to blank.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace frames {

namespace {

constexpr auto kShowEvery = std::chrono::milliseconds(250);
constexpr const char* kPrefix = "kestavin-frames: ";

std::string timeLeft(double seconds)
{
    // Rounded up before the unit is chosen, so 59.2 s reads "1 min 0 s", not "60 s".
    const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
    if (whole < 60)
        return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

} // namespace

std::string progressText(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed)
{
    // A total of 0 becomes 1, so the division below stays defined.
    total = std::max<std::int64_t>(total, 1);
    done = std::clamp<std::int64_t>(done, 0, total);
    std::string text = std::to_string(done * 100 / total) + "% done";
    // Without a finished step there is no pace. With 42 of 100 done in 47 s, 47 * 58 / 42 = 64.9 s
    // gives "1 min 5 s".
    if (done > 0)
        text += ", " + timeLeft(elapsed.count() * static_cast<double>(total - done) / static_cast<double>(done)) +
                " left";
    return text;
}

Progress::Progress(std::int64_t totalSteps, int descriptor)
    : total_(totalSteps), descriptor_(descriptor), onTerminal_(isatty(descriptor) == 1)
{
}

Progress::~Progress()
{
    if (shownLength_ > 0)
        put("\r" + std::string(shownLength_, ' ') + "\r");
}

void Progress::advance(std::int64_t steps)
{
    done_ += steps;
    if (!onTerminal_)
        return;
    const Clock::time_point now = Clock::now();
    if (now - lastShown_ < kShowEvery)
        return;
    lastShown_ = now;
    show(kPrefix + progressText(done_, total_, now - start_));
}

void Progress::show(const std::string& text)
{
    // Spaces over what is left of a longer line before it.
    std::string line = "\r" + text;
    if (text.size() < shownLength_)
        line.append(shownLength_ - text.size(), ' ');
    // Updated only after the comparison, which needs the old length; the padding is already blank
    // and not counted.
    shownLength_ = text.size();
    put(line);
}

void Progress::put(const std::string& text) const
{
    // Progress is a courtesy: a terminal that fails to take it stops nothing.
    [[maybe_unused]] const ssize_t written = ::write(descriptor_, text.data(), text.size());
}

} // namespace frames
