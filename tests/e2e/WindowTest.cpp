// The built program in a real window on an X server, driven by the pointer
// and the keyboard, checked by what the screen shows.

#include "support/References.h"
#include "support/RunningProgram.h"

#include "vcl/BitmapFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <set>

namespace {

using namespace e2e;

constexpr int kTimeoutSeconds = 30;

class RealWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        refs = &References::Get();
        program = std::make_unique<RunningProgram>(KESTAVIN_PROGRAM);
        ASSERT_TRUE(program->Started()) << program->Problem();
    }
    void TearDown() override { program.reset(); }

    // Screenshots of Image1 until `accept` takes one; false after the timeout.
    template <class Accept>
    bool WatchMainView(Accept accept)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
        do {
            lastMainView = program->Look(kImage1);
            if (accept(lastMainView))
                return true;
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // Polls the place until it shows `expected`; says what it showed instead.
    ::testing::AssertionResult Shows(const Place& place, const Image& expected, const char* name)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
        const Place exact{place.left, place.top, expected.width, expected.height};
        Image seen;
        do {
            seen = program->Look(exact);
            if (seen == expected)
                return ::testing::AssertionSuccess();
            Pause();
        } while (std::chrono::steady_clock::now() < deadline);
        for (int y = 0; y < seen.height; ++y)
            for (int x = 0; x < seen.width; ++x)
                if (seen.at(x, y) != expected.at(x, y))
                    return ::testing::AssertionFailure()
                        << name << " differs first at (" << x << "," << y << "): 0x" << std::hex << seen.at(x, y)
                        << " on screen, 0x" << expected.at(x, y) << " expected; screenshot "
                        << SaveForInspection(seen, name);
        return ::testing::AssertionFailure();
    }

    std::string Saved(const char* name) { return SaveForInspection(lastMainView, name); }

    int ChargeFrame(const Image& image) const
    {
        const auto it = refs->chargeFrames.find(HashOf(image));
        return it == refs->chargeFrames.end() ? -1 : it->second;
    }
    bool FieldFrame(const Image& image) const { return refs->fieldFrames.count(HashOf(image)) > 0; }

    const References* refs = nullptr;
    std::unique_ptr<RunningProgram> program;
    Image lastMainView;
};

TEST_F(RealWindowTest, ShowsEachPictureOneToOneAtItsPlaceBelowTheMenuBarAndThePlanesMove)
{
    // The client area spans the window's width under a menu bar of its own.
    EXPECT_EQ(program->ClientLeft(), 0);
    EXPECT_GT(program->ClientTop(), 10);
    EXPECT_LT(program->ClientTop(), 60);
    EXPECT_TRUE(Shows(kImage2, refs->velocity0, "Image2"));
    EXPECT_TRUE(Shows(kImage3, refs->force0, "Image3"));
    EXPECT_TRUE(Shows(kLabel2, refs->label0, "Label2"));

    // At alfa 0 the main view runs through a cycle of 121 frames; the screen
    // must show those frames exactly, and more than one of them over time.
    // A picture outside the cycle, three times running, is a fault (once
    // could be a screenshot taken while the server was still drawing).
    std::set<int> seen;
    int strangers = 0;
    const bool moved = WatchMainView([&](const Image& image) {
        const int frame = ChargeFrame(image);
        strangers = frame < 0 ? strangers + 1 : 0;
        if (strangers == 3)
            return true;
        if (frame >= 0)
            seen.insert(frame);
        return seen.size() >= 3;
    });
    ASSERT_TRUE(moved) << "the planes stood still: " << Saved("still-main-view");
    EXPECT_GE(ChargeFrame(lastMainView), 0) << "Image1 shows no frame of the animation: " << Saved("wrong-main-view");
}

TEST_F(RealWindowTest, PanelsAndLabelFollowClicksOnTheAngleButtons)
{
    // Label2 grows with its text: look at the width "10" takes, so that the
    // wider text shows as a difference from "0" too.
    // The images reach the screen on their own, so the window may show them
    // before the label: wait for its "0" before taking it as the picture to return to.
    const Place label{kLabel2.left, kLabel2.top, refs->label10.width, refs->label10.height};
    ASSERT_TRUE(Shows(kLabel2, refs->label0, "Label2"));
    const Image label0 = program->Look(label);

    program->ClickAt(kAlfaPlus);
    EXPECT_TRUE(Shows(kImage2, refs->velocity10, "Image2-alfa10"));
    EXPECT_TRUE(Shows(kImage3, refs->force10, "Image3-alfa10"));
    EXPECT_TRUE(Shows(label, refs->label10, "Label2-alfa10"));
    // The particle leaves the orbit centre for its circle of radius 17.
    EXPECT_TRUE(WatchMainView([&](const Image& image) { return ChargeFrame(image) < 0; }))
        << "the main view still shows alfa 0";

    program->ClickAt(kAlfaMinus);
    EXPECT_TRUE(Shows(kImage2, refs->velocity0, "Image2-alfa0"));
    EXPECT_TRUE(Shows(kImage3, refs->force0, "Image3-alfa0"));
    EXPECT_TRUE(Shows(label, label0, "Label2-alfa0"));
}

// On a screen scaled by QT_SCALE_FACTOR=2 each picture shows whole, every
// pixel of it a square of 2 x 2 screen pixels: the images then take Qt's
// painting, which scales, as the shared memory path puts pixels 1:1. (The
// canvas draws its letters at another size there, so the panels may differ
// from the unscaled ones in their letters, and only there.)
TEST(ScaledWindowTest, ShowsEachPictureWholeWithEveryPixelASquareOfTwoByTwo)
{
    constexpr int kScale = 2;
    const References& refs = References::Get();
    // Started() has found the velocity panel's frame and arrow, magnified.
    RunningProgram program(Launch{{KESTAVIN_PROGRAM}, {}, kScale});
    ASSERT_TRUE(program.Started()) << program.Problem();
    struct Picture {
        const char* name;
        Place place;
        const Image* unscaled; // null for the main view, which moves
    };
    for (const Picture& picture : {Picture{"main-view", kImage1, nullptr}, Picture{"velocity", kImage2, &refs.velocity0},
                                   Picture{"force", kImage3, &refs.force0}}) {
        SCOPED_TRACE(picture.name);
        const Image seen = program.Look(picture.place);
        const std::optional<Image> reduced = Reduced(seen, kScale);
        ASSERT_TRUE(reduced) << "not every pixel is a square of 2 x 2: "
                             << SaveForInspection(seen, std::string("scaled-") + picture.name);
        if (!picture.unscaled)
            continue;
        int differing = 0;
        for (std::size_t i = 0; i < reduced->pixels.size(); ++i)
            differing += reduced->pixels[i] != picture.unscaled->pixels[i];
        EXPECT_LT(differing, static_cast<int>(reduced->pixels.size() / 50))
            << "pixels not as unscaled: " << SaveForInspection(seen, std::string("scaled-") + picture.name);
    }
}

TEST_F(RealWindowTest, MenuChoiceShowsTheOtherView)
{
    // "Варианты" is the first entry of the menu bar; its items are
    // "Неподвижный заряд" and "Неподвижное поле".
    ASSERT_TRUE(program->ChooseMenuItem(20, 1, 2)) << "no drop-down menu under Варианты";
    std::set<std::uint64_t> seen;
    EXPECT_TRUE(WatchMainView([&](const Image& image) {
        if (FieldFrame(image))
            seen.insert(HashOf(image));
        return seen.size() >= 2;
    })) << "no moving stationary-field view after Неподвижное поле: "
        << Saved("after-stationary-field");

    ASSERT_TRUE(program->ChooseMenuItem(20, 0, 2));
    EXPECT_TRUE(WatchMainView([&](const Image& image) { return ChargeFrame(image) >= 0; }))
        << "the stationary-charge view did not come back: " << Saved("after-stationary-charge");
}

TEST_F(RealWindowTest, F1OpensTheHelpWindowAtItsTopic)
{
    const std::string title = HelpTopicTitle(ReadFile(KESTAVIN_SOURCE_DIR "/help/Kestavin.hlp"), "F1");
    ASSERT_FALSE(title.empty());
    EXPECT_TRUE(program->OpenHelpWithF1(title)) << "no help window titled " << title << "\n" << program->Output();
}

TEST_F(RealWindowTest, WindowCarriesTheProgramIcon)
{
    const auto icon = vcl::LoadBitmapFromFile(KESTAVIN_SOURCE_DIR "/packaging/icons/hicolor/32x32/kestavin.png");
    const std::vector<unsigned long> data = program->X().Property32(program->Window(), "_NET_WM_ICON");
    // The property lists the icon's sizes one after another: width, height, pixels.
    bool found = false;
    for (std::size_t i = 0; i + 2 <= data.size() && !found;) {
        const unsigned long w = data[i], h = data[i + 1];
        if (w == 32 && h == 32 && i + 2 + 32 * 32 <= data.size()) {
            found = true;
            int transparent = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const auto argb = static_cast<std::uint32_t>(data[i + 2 + static_cast<std::size_t>(y) * 32 + x]);
                    const std::uint32_t alpha = argb >> 24;
                    ASSERT_TRUE(alpha == 0 || alpha == 0xFF) << x << "," << y;
                    transparent += alpha == 0;
                    // The bitmap keeps no transparency: transparent pixels read black there.
                    EXPECT_EQ(alpha ? argb & 0xFFFFFFu : 0u, icon->Pixel(x, y)) << x << "," << y;
                }
            EXPECT_GT(transparent, 0);
        }
        i += 2 + static_cast<std::size_t>(w) * h;
    }
    EXPECT_TRUE(found) << "no 32x32 icon on the window";
}

} // namespace
