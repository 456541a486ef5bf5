/*
 * Turns the command line into an Options value, or throws a UsageError for the first thing wrong
 * with it, and supplies the help text. Arguments are taken from left to right: each is split into
 * a name and a value, checked as an option, then converted by a helper that enforces its range.
 * Rules that involve several options wait until all the arguments are read, so the options may
 * come in any order. A request for help ends the parsing at once and skips those last rules.
 */
#include "Options.h"

#include <charconv>
#include <set>
#include <string_view>

namespace frames {

namespace {

// Quotes make an empty or oddly spaced argument visible in a message.
std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

/// A whole decimal number, nothing before or after it.
std::int64_t wholeNumber(std::string_view option, std::string_view text)
{
    // from_chars skips no leading space and takes no plus sign, so " 5" and "+5" are refused,
    // while "-5" is read. "5x" stops at the x, which the comparison with the end of the text
    // catches.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        throw UsageError(std::string(option) + " " + std::string(text) + " is far over its limit");
    if (error != std::errc{} || end != text.data() + text.size())
        throw UsageError(std::string(option) + " takes a whole number, not " + quoted(text));
    return value;
}

// Both bounds are inclusive. A negative number gets its own message before the lower bound is
// tried: with a least of 1, -3 "cannot be negative" and 0 "must be at least 1".
std::int64_t count(std::string_view option, std::string_view text, std::int64_t least, std::int64_t most)
{
    const std::int64_t value = wholeNumber(option, text);
    if (value < 0)
        throw UsageError(std::string(option) + " cannot be negative (" + std::string(text) + ")");
    if (value < least)
        throw UsageError(std::string(option) + " must be at least " + std::to_string(least));
    if (value > most)
        throw UsageError(std::string(option) + " " + std::string(text) + " is over its limit of " +
                         std::to_string(most));
    return value;
}

int angle(std::string_view text)
{
    const std::int64_t value = wholeNumber("--alfa", text);
    if (value > kMaxAlfa || value < -kMaxAlfa)
        throw UsageError("--alfa " + std::string(text) + " is over its limit of " + std::to_string(kMaxAlfa) +
                         " either way");
    // The remainder takes the sign of the value, so -35 gives -5 and is refused as 35 is, while
    // -30 gives 0 and passes.
    if (value % 10 != 0)
        throw UsageError("--alfa moves in steps of 10 degrees; " + std::string(text) + " is not a multiple of 10");
    return static_cast<int>(value);
}

} // namespace

Options parseArguments(std::span<const std::string> arguments)
{
    Options options;
    // Records that --every was on the command line, which the number in options.every could not
    // show if it equalled the default.
    bool everyGiven = false;
    std::set<std::string> seen;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Arguments before this one have already been checked, so a mistake ahead of --help is
        // still reported. In "--out --help" the missing value of --out is the error, but "--out
        // -h" takes -h as the folder.
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (!argument.starts_with("-"))
            throw UsageError("unexpected argument " + quoted(argument));
        if (!argument.starts_with("--"))
            throw UsageError("unknown option " + quoted(argument));

        // Both "--ticks 5" and "--ticks=5".
        std::string name(argument);
        std::optional<std::string> value;
        // Only the first equals sign splits, so "--out=a=b" gives the value "a=b". The value is
        // copied out before the name is cut short.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("--")) {
            value = arguments[++i];
        }

        // A name added here also needs a branch in the chain below, or the option would be
        // accepted and ignored.
        static const std::set<std::string> known = {"--alfa", "--view", "--ticks", "--out",
                                                    "--frames", "--every", "--gif"};
        if (!known.contains(name))
            throw UsageError("unknown option " + quoted(name));
        // "--ticks=" ends here too: its empty value counts as missing, and the next argument is
        // not tried instead.
        if (!value || value->empty())
            throw UsageError(name + " needs a value");
        // The name has lost its "=value" part by now, so "--ticks 5 --ticks=6" counts as a repeat.
        if (!seen.insert(name).second)
            throw UsageError(name + " is given twice");

        if (name == "--alfa") {
            options.alfa = angle(*value);
        } else if (name == "--view") {
            if (*value == "charge")
                options.view = View::Charge;
            else if (*value == "field")
                options.view = View::Field;
            else
                throw UsageError("--view is charge or field, not " + quoted(*value));
        } else if (name == "--ticks") {
            options.ticks = count(name, *value, 0, kMaxTicks);
        } else if (name == "--out") {
            options.outDir = *value;
        } else if (name == "--gif") {
            options.gifFile = *value;
        } else if (name == "--frames") {
            // The range check comes before the narrowing to int, so a huge number is refused
            // rather than cut down.
            options.frames = static_cast<int>(count(name, *value, 1, kMaxFrames));
        } else if (name == "--every") {
            options.every = static_cast<int>(count(name, *value, 1, kMaxEvery));
            everyGiven = true;
        }
    }

    // An empty string can stand for "not given" because the loop refuses empty values.
    if (options.outDir.empty() && options.gifFile.empty())
        throw UsageError("nothing to write: give --out DIR or --gif FILE");
    // Tested after the loop, so "--every 5 --frames 3" is as good as the reverse order.
    if (everyGiven && !options.frames)
        throw UsageError("--every spaces frames apart and needs --frames");
    return options;
}

std::string usage()
{
    // The limits and defaults are plain text here, not built from the constants the parser checks
    // against, so a changed limit or a new option has to be entered here as well. A closing
    // parenthesis directly followed by a double quote would end this literal early.
    return R"(usage: kestavin-frames [--alfa A] [--view charge|field] [--ticks N]
                       [--out DIR] [--gif FILE] [--frames K [--every M]]

Drives the Kestavin window without showing it and writes what its three
pictures hold: the main view (image1), the velocity panel (image2) and the
force panel (image3). The state is reached as a user reaches it: the angle
buttons first, then the view menu, then the timer.

  --alfa A      angle between velocity and field: clicks "alfa+" (A > 0) or
                "alfa -" (A < 0) |A|/10 times; a multiple of 10,
                |A| <= 3600000 (default 0)
  --view V      charge: stationary charge (default); field: stationary field
  --ticks N     timer events after that, 0 <= N <= 10000000 (default 0: the
                window's first picture)
  --out DIR     write image1.png, image2.png and image3.png into DIR, an
                existing folder
  --gif FILE    write the main view as a looping animated GIF at the timer's
                pace (10 ms a timer event); one frame without --frames;
                FILE may be /dev/stdout
  --frames K    K pictures of the main view, 1 <= K <= 9999: the first after
                the --ticks, each next one --every timer events later; with
                --out they are image1-0001.png, image1-0002.png, ... and
                image2.png and image3.png are written once, as the timer
                does not change them
  --every M     timer events from one frame to the next, 1 <= M <= 1000
                (default 1)
  -h, --help    show this text and exit

Files appear whole or not at all: each is written to a temporary file
.kestavin-frames-XXXXXX.tmp in its folder, then renamed onto its name once it
is complete, with its mode, and on the disk. A file replaced keeps its mode,
and its owner where the user may keep it; a new file gets the mode the umask
gives new files. A symbolic link is followed and its target is written that
way. A FIFO, a character device (a terminal, /dev/null) and the program's own
/dev/stdout, /dev/stderr and /dev/fd/N are written in place, as streams,
which a failure (a reader that goes away) can cut short. A folder, a block
device or a socket is refused. A run ended by SIGINT, SIGTERM or SIGHUP
removes its temporary file; one killed otherwise may leave it behind, and the
next run that writes into that folder removes it.

While it runs, and only when standard error is a terminal, a line there
shows the share done and the time left.

Exit status: 0 done, 1 an output could not be written (the message names
the file and the reason), 2 bad arguments (nothing is written).
)";
}

} // namespace frames
