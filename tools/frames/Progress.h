#pragma once
// The share of a long export done, and the time left, while it runs.

#include <chrono>
#include <cstdint>
#include <string>

namespace frames {

/// Shows on a terminal how much of the work is done and how long the rest
/// will take, on one line rewritten in place (at most four times a second,
/// the first time a quarter of a second in, so that short runs show
/// nothing), and clears the line when done. Shows nothing at all where the
/// descriptor is not a terminal: a file or a pipe gets no progress lines.
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    /// The work is counted in steps of about the same cost.
    explicit Progress(std::int64_t totalSteps, int descriptor = 2);
    /// Clears the line and leaves the cursor at its start, so that a
    /// message after it starts on a clean line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void advance(std::int64_t steps = 1);

private:
    void show(const std::string& text);
    void put(const std::string& text) const;

    std::int64_t total_;
    std::int64_t done_ = 0;
    int descriptor_;
    bool onTerminal_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_ = start_;
    std::size_t shownLength_ = 0;
};

/// "42% done, 1 min 5 s left", the time left as the pace so far makes it.
std::string progressText(std::int64_t done, std::int64_t total, std::chrono::duration<double> elapsed);

} // namespace frames
