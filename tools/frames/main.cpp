// kestavin-frames: drives the real main window, unseen, to the state a user
// would reach with the angle buttons, the view menu and the timer, and
// writes what its three pictures hold.

#include "tools/frames/Gif.h"
#include "tools/frames/Options.h"
#include "tools/frames/Progress.h"
#include "tools/frames/SafeOutput.h"

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/BitmapFile.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using frames::Options;

namespace {

constexpr const char* kProgram = "kestavin-frames";
constexpr int kCentisecondsPerTimerEvent = 1; // the window's timer fires every 10 ms

// The work counted for the progress line, in timer events: one costs about
// 20 us, a PNG of the main view about 10 ms (zlib, then the fsync), a GIF
// frame about 2 ms (0.2 ms learning its colours, the rest encoding it).
constexpr std::int64_t kPngSteps = 500;
constexpr std::int64_t kPaletteSteps = 10;
constexpr std::int64_t kGifSteps = 90;

namespace fs = std::filesystem;

/// Fails before any drawing when an output plainly has nowhere to go.
void checkOutputs(const Options& options)
{
    if (!options.outDir.empty() && !fs::is_directory(options.outDir))
        throw vcl::Exception("cannot write into \"" + options.outDir + "\": there is no such folder");
    if (!options.gifFile.empty())
        frames::checkOutputName(options.gifFile);
}

bool pngFrames(const Options& options)
{
    return options.frames && !options.outDir.empty();
}

/// The steps of a frame in the first run through the frames, which writes
/// the PNGs and learns the GIF's colours.
std::int64_t firstRunSteps(const Options& options)
{
    return (pngFrames(options) ? kPngSteps : 0) + (options.gifFile.empty() ? 0 : kPaletteSteps);
}

/// The whole run's work in those steps: the timer events to the state,
/// then one or two runs through the frames.
std::int64_t stepsOf(const Options& options)
{
    const std::int64_t frames = options.frames.value_or(1);
    const std::int64_t timerEvents = (frames - 1) * options.every;
    std::int64_t steps = options.ticks;
    if (options.frames || !options.gifFile.empty())
        steps += timerEvents + frames * firstRunSteps(options);
    if (!options.gifFile.empty())
        steps += timerEvents + frames * kGifSteps;
    return steps;
}

void savePng(const vcl::TBitmap& bitmap, const std::string& fileName)
{
    frames::writeWholeFile(fileName, vcl::EncodeBitmapAsPng(bitmap));
}

void reachState(const Options& options, frames::Progress& progress)
{
    for (int step = 0; step < std::abs(options.alfa) / 10; ++step) {
        if (options.alfa > 0)
            Form1->BitBtn2Click(nullptr);
        else
            Form1->BitBtn1Click(nullptr);
    }
    if (options.view == frames::View::Charge)
        Form1->N5Click(nullptr);
    else
        Form1->N6Click(nullptr);
    for (std::int64_t tick = 0; tick < options.ticks; ++tick) {
        Form1->Timer1Timer(nullptr);
        progress.advance();
    }
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).string();
}

std::string frameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "image1-%04d.png", frame);
    return name;
}

std::unique_ptr<vcl::TBitmap> copyOf(const vcl::TBitmap& bitmap)
{
    auto copy = std::make_unique<vcl::TBitmap>(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(copy->ScanLine(y), bitmap.ScanLine(y), sizeof(std::uint32_t) * bitmap.Width());
    return copy;
}

/// The main view's frames from the state reached: the first as it stands,
/// each next one `every` timer events later.
void forEachFrame(int count, int every, frames::Progress& progress, std::int64_t stepsPerFrame,
                  const std::function<void(int, const vcl::TBitmap&)>& visit)
{
    for (int frame = 1; frame <= count; ++frame) {
        if (frame > 1)
            for (int tick = 0; tick < every; ++tick) {
                Form1->Timer1Timer(nullptr);
                progress.advance();
            }
        visit(frame, *Form1->Image1->Bitmap());
        progress.advance(stepsPerFrame);
    }
}

void writeOutputs(const Options& options, frames::Progress& progress)
{
    const int count = options.frames.value_or(1);

    if (!options.outDir.empty()) {
        savePng(*Form1->Image2->Bitmap(), inFolder(options.outDir, "image2.png"));
        savePng(*Form1->Image3->Bitmap(), inFolder(options.outDir, "image3.png"));
        if (!options.frames)
            savePng(*Form1->Image1->Bitmap(), inFolder(options.outDir, "image1.png"));
    }
    if (!options.frames && options.gifFile.empty())
        return;

    // A GIF lists its colours before its first frame, so the frames are run
    // twice: once to learn the colours (and write the PNGs), then again from
    // the same model to encode them. Every timer event draws the main view
    // afresh from the model, so the second run draws the same pixels; only
    // the window's first picture, drawn by its constructor, is kept as it is.
    const MotionModel start = Model;
    const auto first = copyOf(*Form1->Image1->Bitmap());
    frames::Palette palette;
    forEachFrame(count, options.every, progress, firstRunSteps(options), [&](int frame, const vcl::TBitmap& bitmap) {
        if (pngFrames(options))
            savePng(bitmap, inFolder(options.outDir, frameName(frame)));
        if (!options.gifFile.empty())
            palette.add(bitmap);
    });
    if (options.gifFile.empty())
        return;

    Model = start;
    frames::GifWriter gif(options.gifFile, first->Width(), first->Height(), palette,
                          kCentisecondsPerTimerEvent * options.every);
    gif.addFrame(*first);
    forEachFrame(count, options.every, progress, kGifSteps, [&](int frame, const vcl::TBitmap& bitmap) {
        if (frame > 1)
            gif.addFrame(bitmap);
    });
    gif.commit();
}

/// All of the text onto standard output, or false with errno saying why:
/// a help that did not reach its reader is a failure like any other output.
bool writeStandardOutput(const std::string& text)
{
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // a write that takes nothing without an error means a full device
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

/// The platform cannot be taken down outside its message loop, which this
/// program never runs; everything it wrote is closed and in place, so it
/// leaves without the static destructors.
[[noreturn]] void leave(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(status);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Options options;
    try {
        options = frames::parseArguments(arguments);
    } catch (const frames::UsageError& error) {
        std::cerr << kProgram << ": " << error.what() << "\n\n" << frames::usage();
        return 2;
    }
    if (options.help) {
        if (writeStandardOutput(frames::usage()))
            return 0;
        std::cerr << kProgram << ": cannot write the help to standard output: " << std::strerror(errno) << "\n";
        return 1;
    }

    frames::SafeOutput::installSignalHandlers();
    try {
        checkOutputs(options);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        vcl::Application->Initialize();
        vcl::Application->CreateForm(&Form1);
        frames::Progress progress(stepsOf(options));
        reachState(options, progress);
        writeOutputs(options, progress);
    } catch (const std::exception& error) {
        std::cerr << kProgram << ": " << error.what() << "\n";
        leave(1);
    }
    leave(0);
}
