#pragma once
// The command line of kestavin-frames: which state of the window to reach
// and which of its pictures to write where.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace frames {

enum class View { Charge, Field };

// Bounds on the counts, so that a typing slip cannot start a run of days:
// a timer event costs about 0.1 ms of drawing, an angle step less.
inline constexpr int kMaxAlfa = 3'600'000;
inline constexpr std::int64_t kMaxTicks = 10'000'000;
inline constexpr int kMaxFrames = 9'999; // four digits in the file names
inline constexpr int kMaxEvery = 1'000;

struct Options {
    int alfa = 0; ///< degrees, a multiple of 10
    View view = View::Charge;
    std::int64_t ticks = 0;
    std::string outDir;  ///< empty: no PNGs
    std::string gifFile; ///< empty: no GIF
    std::optional<int> frames;
    int every = 1;
    bool help = false;

    bool operator==(const Options&) const = default;
};

/// A command line that cannot be run; the message names the argument.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads the arguments after the program's name. Throws UsageError.
Options parseArguments(std::span<const std::string> arguments);

/// The usage text, ending in a newline.
std::string usage();

} // namespace frames
