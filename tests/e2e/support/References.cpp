/*
 * Drives the program's own form in this process to produce the pictures the real program is
 * compared with, and offers helpers for help titles and failed screenshots. Compute sets the
 * shared Model and Form1 to their starting state, fires the timer and button handlers directly,
 * and copies or hashes the images after each step. References::Get runs it once and keeps the
 * result. Its steps are order-dependent, because each picture reflects the events before it.
 */
#include "References.h"

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/BitmapFile.h"
#include "vcl/Forms.h"
#include "vcl/testing/Testing.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace e2e {

namespace {

Image FromBitmap(const vcl::TBitmap& bitmap)
{
    Image image;
    image.width = bitmap.Width();
    image.height = bitmap.Height();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(bitmap.Pixel(x, y));
    return image;
}

// A label is drawn by the platform's text rendering, the same offscreen as
// on the X server when both use the same fonts.
Image Grab(vcl::TControl& control)
{
    Image image;
    image.pixels = vcl::drive::GrabControl(control, image.width, image.height);
    return image;
}

References Compute()
{
    References refs;
    Model = MotionModel{};
    Model.initDerived();
    vcl::Application->Initialize();
    vcl::Application->CreateForm(&Form1);

    refs.label0 = Grab(*Form1->Label2);
    refs.velocity0 = FromBitmap(*Form1->Image2->Bitmap());
    refs.force0 = FromBitmap(*Form1->Image3->Bitmap());
    // emplace keeps the first index stored for a hash, so a picture that comes back at a later
    // tick still maps to its earliest one.
    refs.chargeFrames.emplace(HashOf(FromBitmap(*Form1->Image1->Bitmap())), 0);
    for (int tick = 1; tick <= 121; ++tick) {
        Form1->Timer1Timer(nullptr);
        refs.chargeFrames.emplace(HashOf(FromBitmap(*Form1->Image1->Bitmap())), tick);
    }

    // The drift runs from 0 down to -200, jumps to 200 and falls again: 602
    // events see every offset it takes.
    Form1->N6Click(nullptr);
    for (int tick = 0; tick < 602; ++tick) {
        Form1->Timer1Timer(nullptr);
        refs.fieldFrames.insert(HashOf(FromBitmap(*Form1->Image1->Bitmap())));
    }

    Form1->BitBtn2Click(nullptr);
    refs.velocity10 = FromBitmap(*Form1->Image2->Bitmap());
    refs.label10 = Grab(*Form1->Label2);
    refs.force10 = FromBitmap(*Form1->Image3->Bitmap());

    // The references own their pixels, so the form can go. Model is reset as well, so the ticks
    // and the button press above leave no trace in it for later code.
    delete Form1;
    Form1 = nullptr;
    Model = MotionModel{};
    Model.initDerived();
    return refs;
}

} // namespace

// Width and height go in first, so the same pixels arranged 2 x 3 and 3 x 2 start from different
// states. All 32 bits of a pixel count, so pictures to be compared must agree in the upper byte
// too.
std::uint64_t HashOf(const Image& image)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(image.width));
    mix(static_cast<std::uint64_t>(image.height));
    for (std::uint32_t p : image.pixels)
        mix(p);
    return h;
}

// The first call does the whole computation and replaces Model and Form1 on the way; later calls
// return the same object.
const References& References::Get()
{
    static const References refs = Compute();
    return refs;
}

std::string HelpTopicTitle(const std::string& helpText, const std::string& topic)
{
    std::istringstream lines(helpText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string marker, id;
        // The id must match as a whole word: topic "1" does not find "#topic 12 View". Lines with
        // fewer than two words are passed over.
        if (!(words >> marker >> id) || marker != "#topic" || id != topic)
            continue;
        std::string title;
        std::getline(words >> std::ws, title);
        // Files with CRLF line ends leave a '\r' on the title, which would break the exact
        // comparison with a window title.
        while (!title.empty() && (title.back() == '\r' || title.back() == ' ' || title.back() == '\t'))
            title.pop_back();
        return title;
    }
    return {};
}

std::string SaveForInspection(const Image& image, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(KESTAVIN_E2E_OUTPUT_DIR) / "screenshots";
    std::filesystem::create_directories(folder);
    vcl::TBitmap bitmap(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            bitmap.ScanLine(y)[x] = 0xFF000000u | image.at(x, y);
    // Screenshots carry 0 in the upper byte, which would be saved as fully transparent; this makes
    // them opaque.
    const std::string file = (folder / (name + ".png")).string();
    vcl::SaveBitmapToPng(bitmap, file);
    return file;
}

} // namespace e2e
