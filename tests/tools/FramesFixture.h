#pragma once
// What the frame tests share: a scratch folder, the built program run as a
// process, the real window driven in this process, and GIFs read back.

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/Bitmap.h"
#include "vcl/BitmapFile.h"
#include "vcl/Forms.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace frames_test {

namespace fs = std::filesystem;

/// A fresh empty folder for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kestavin-frames-test.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    /// The names in the folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path path_;
};

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The built kestavin-frames with its arguments, without a display or a
/// chosen platform, so that it has to pick its own, and with `extra`
/// ("NAME=value") added to its environment, in place of what it inherits
/// under those names. Everything is built before the fork: a child of a
/// process with threads may only make async-signal-safe calls until it
/// runs the program.
class ProgramCommand {
public:
    explicit ProgramCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& extra = {})
        : words_{KESTAVIN_FRAMES_PROGRAM}, extra_(extra)
    {
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        for (auto& word : words_)
            argv_.push_back(word.data());
        argv_.push_back(nullptr);
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view entry(*variable);
            const bool overridden = std::any_of(extra_.begin(), extra_.end(), [&](const std::string& added) {
                return entry.starts_with(added.substr(0, added.find('=') + 1));
            });
            if (!overridden && !entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("DISPLAY=") &&
                !entry.starts_with("WAYLAND_DISPLAY="))
                environment_.push_back(*variable);
        }
        for (auto& entry : extra_)
            environment_.push_back(entry.data());
        environment_.push_back(nullptr);
    }

    /// In the child: becomes the program, or ends with status 127.
    [[noreturn]] void exec()
    {
        execve(argv_[0], argv_.data(), environment_.data());
        _exit(127);
    }

private:
    std::vector<std::string> words_;
    std::vector<std::string> extra_;
    std::vector<char*> argv_;
    std::vector<char*> environment_;
};

/// The status as the shell gives it: the exit status, or 128 + the signal.
inline int shellStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// The program running in a child process, its standard output and error
/// going into files of a scratch folder.
class RunningProgram {
public:
    /// `beforeExec` runs in the child, after the fork; it must be
    /// async-signal-safe. `environment` is added to the program's.
    explicit RunningProgram(const std::vector<std::string>& arguments, void (*beforeExec)() = nullptr,
                            const std::vector<std::string>& environment = {})
        : outName_(streams_ / "stdout"), errName_(streams_ / "stderr")
    {
        ProgramCommand command(arguments, environment);
        child_ = fork();
        if (child_ == 0) {
            const int out = open(outName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            if (beforeExec)
                beforeExec();
            command.exec();
        }
    }
    ~RunningProgram()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return child_; }

    /// Waits for the end and collects what it wrote.
    Outcome finish()
    {
        Outcome outcome;
        int status = 0;
        if (child_ < 0 || waitpid(std::exchange(child_, -1), &status, 0) < 0)
            return outcome;
        outcome.status = shellStatus(status);
        outcome.out = contents(outName_);
        outcome.err = contents(errName_);
        return outcome;
    }

private:
    const ScratchFolder streams_;
    std::string outName_;
    std::string errName_;
    pid_t child_ = -1;
};

/// Runs the built kestavin-frames with the arguments to its end.
inline Outcome runProgram(const std::vector<std::string>& arguments, void (*beforeExec)() = nullptr,
                          const std::vector<std::string>& environment = {})
{
    return RunningProgram(arguments, beforeExec, environment).finish();
}

/// The program's own message; the platform may warn on lines of its own.
inline std::string messageLine(const std::string& err)
{
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("kestavin-frames: "))
            return line;
    return "";
}

/// Where a user takes the window: angle buttons, view menu, timer.
struct WindowState {
    int alfa = 0;
    bool fieldView = false;
    int ticks = 0;

    /// The program's options for this state.
    std::vector<std::string> arguments() const
    {
        return {"--alfa", std::to_string(alfa), "--view", fieldView ? "field" : "charge", "--ticks",
                std::to_string(ticks)};
    }
};

/// The program's own window in this process, brought to a state the way a
/// user brings it there; closed when the fixture ends.
class WindowTest : public testing::Test {
protected:
    void TearDown() override
    {
        delete Form1;
        Form1 = nullptr;
    }

    static void openWindow(const WindowState& state)
    {
        Model = MotionModel{};
        Model.initDerived();
        vcl::Application->Initialize();
        vcl::Application->CreateForm(&Form1);
        for (int step = 0; step < std::abs(state.alfa) / 10; ++step)
            state.alfa > 0 ? Form1->BitBtn2Click(nullptr) : Form1->BitBtn1Click(nullptr);
        state.fieldView ? Form1->N6Click(nullptr) : Form1->N5Click(nullptr);
        timer(state.ticks);
    }

    static void timer(int events)
    {
        for (int i = 0; i < events; ++i)
            Form1->Timer1Timer(nullptr);
    }

    static const vcl::TBitmap& image1() { return *Form1->Image1->Bitmap(); }
    static const vcl::TBitmap& image2() { return *Form1->Image2->Bitmap(); }
    static const vcl::TBitmap& image3() { return *Form1->Image3->Bitmap(); }
};

/// Pixel for pixel; the failure tells how many differ and where the first is.
inline testing::AssertionResult samePixels(const vcl::TBitmap& actual, const vcl::TBitmap& expected)
{
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height() << ", expected "
                                           << expected.Width() << "x" << expected.Height();
    int differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                       << ")";
}

inline testing::AssertionResult samePixels(const std::string& pngFile, const vcl::TBitmap& expected)
{
    std::unique_ptr<vcl::TBitmap> actual;
    try {
        actual = vcl::LoadBitmapFromFile(pngFile);
    } catch (const std::exception& error) {
        return testing::AssertionFailure() << error.what();
    }
    return samePixels(*actual, expected) << " in " << pngFile;
}

/// A whole GIF in memory, as giflib reads it.
class DecodedGif {
public:
    explicit DecodedGif(const std::string& fileName)
    {
        int error = 0;
        gif_ = DGifOpenFileName(fileName.c_str(), &error);
        if (!gif_)
            throw std::runtime_error("cannot open " + fileName + ": " + GifErrorString(error));
        if (DGifSlurp(gif_) != GIF_OK)
            throw std::runtime_error("cannot decode " + fileName + ": " + GifErrorString(gif_->Error));
    }
    ~DecodedGif() { DGifCloseFile(gif_, nullptr); }
    DecodedGif(const DecodedGif&) = delete;
    DecodedGif& operator=(const DecodedGif&) = delete;

    const GifFileType& file() const { return *gif_; }
    int frames() const { return gif_->ImageCount; }

    /// The frame's pixels through its colour table, as 0x00RRGGBB.
    std::unique_ptr<vcl::TBitmap> frame(int index) const
    {
        const SavedImage& image = gif_->SavedImages[index];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif_->SColorMap;
        auto bitmap = std::make_unique<vcl::TBitmap>(image.ImageDesc.Width, image.ImageDesc.Height);
        for (int y = 0; y < image.ImageDesc.Height; ++y)
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const GifColorType colour = map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
                bitmap->ScanLine(y)[x] = 0xFF000000u | std::uint32_t(colour.Red) << 16 |
                                         std::uint32_t(colour.Green) << 8 | colour.Blue;
            }
        return bitmap;
    }

    /// The frame's delay in centiseconds, or -1 without a control block.
    int delay(int index) const
    {
        GraphicsControlBlock control;
        return DGifSavedExtensionToGCB(gif_, index, &control) == GIF_OK ? control.DelayTime : -1;
    }

    /// The loop count of the application extension viewers loop by, or -1
    /// without one (0 loops for ever).
    int loopCount() const
    {
        for (int i = 0; i < gif_->ImageCount; ++i) {
            const SavedImage& image = gif_->SavedImages[i];
            for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
                const ExtensionBlock& block = image.ExtensionBlocks[b];
                const ExtensionBlock& data = image.ExtensionBlocks[b + 1];
                if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                    std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
                    data.ByteCount == 3 && data.Bytes[0] == 1)
                    return data.Bytes[1] | data.Bytes[2] << 8;
            }
        }
        return -1;
    }

private:
    GifFileType* gif_ = nullptr;
};

/// The colours of the GIF's global table, as 0x00RRGGBB.
inline std::vector<std::uint32_t> tableColours(const GifFileType& gif)
{
    std::vector<std::uint32_t> colours;
    for (int i = 0; gif.SColorMap && i < gif.SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif.SColorMap->Colors[i];
        colours.push_back(std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue);
    }
    return colours;
}

} // namespace frames_test
