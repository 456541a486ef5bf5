// kestavin-frames: drives the real main window, unseen, to the state a user
// would reach with the angle buttons, the view menu and the timer, and
// writes what its three pictures hold.

#include "tools/frames/Gif.h"
#include "tools/frames/Options.h"

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/BitmapFile.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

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

namespace fs = std::filesystem;

/// Fails before any drawing when an output plainly has nowhere to go.
void checkOutputs(const Options& options)
{
    if (!options.outDir.empty() && !fs::is_directory(options.outDir))
        throw vcl::Exception("cannot write into \"" + options.outDir + "\": there is no such folder");
    if (!options.gifFile.empty()) {
        const fs::path gif(options.gifFile);
        const fs::path folder = gif.has_parent_path() ? gif.parent_path() : fs::path(".");
        if (!fs::is_directory(folder))
            throw vcl::Exception("cannot write \"" + options.gifFile + "\": there is no folder \"" +
                                 folder.string() + "\"");
        if (fs::is_directory(gif))
            throw vcl::Exception("cannot write \"" + options.gifFile + "\": it is a folder");
    }
}

void reachState(const Options& options)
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
    for (std::int64_t tick = 0; tick < options.ticks; ++tick)
        Form1->Timer1Timer(nullptr);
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
void forEachFrame(int count, int every, const std::function<void(int, const vcl::TBitmap&)>& visit)
{
    for (int frame = 1; frame <= count; ++frame) {
        if (frame > 1)
            for (int tick = 0; tick < every; ++tick)
                Form1->Timer1Timer(nullptr);
        visit(frame, *Form1->Image1->Bitmap());
    }
}

void writeOutputs(const Options& options)
{
    const int count = options.frames.value_or(1);

    if (!options.outDir.empty()) {
        vcl::SaveBitmapToPng(*Form1->Image2->Bitmap(), inFolder(options.outDir, "image2.png"));
        vcl::SaveBitmapToPng(*Form1->Image3->Bitmap(), inFolder(options.outDir, "image3.png"));
        if (!options.frames)
            vcl::SaveBitmapToPng(*Form1->Image1->Bitmap(), inFolder(options.outDir, "image1.png"));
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
    forEachFrame(count, options.every, [&](int frame, const vcl::TBitmap& bitmap) {
        if (options.frames && !options.outDir.empty())
            vcl::SaveBitmapToPng(bitmap, inFolder(options.outDir, frameName(frame)));
        if (!options.gifFile.empty())
            palette.add(bitmap);
    });
    if (options.gifFile.empty())
        return;

    Model = start;
    frames::GifWriter gif(options.gifFile, first->Width(), first->Height(), palette,
                          kCentisecondsPerTimerEvent * options.every);
    gif.addFrame(*first);
    forEachFrame(count, options.every, [&](int frame, const vcl::TBitmap& bitmap) {
        if (frame > 1)
            gif.addFrame(bitmap);
    });
    gif.commit();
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
        std::cout << frames::usage();
        return 0;
    }

    frames::GifWriter::removeTemporaryOnSignals();
    try {
        checkOutputs(options);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        vcl::Application->Initialize();
        vcl::Application->CreateForm(&Form1);
        reachState(options);
        writeOutputs(options);
    } catch (const std::exception& error) {
        std::cerr << kProgram << ": " << error.what() << "\n";
        leave(1);
    }
    leave(0);
}
