// Ten thousand clicks on "alfa+" queued at once, delivered by the event loop
// as fast as it takes them while the timer keeps drawing: not one may be
// lost, doubled or left half done.

#include "MainWindowFixture.h"

#include "render/Panels.h"
#include "render/Target.h"

#include <memory>
#include <vector>

namespace {

namespace t = vcl::drive;
using ui_test::MainWindowTest;

constexpr int kClicks = 10'000;
constexpr float kFinalAngle = 100'000.0f; // 10 000 steps of 10 degrees, exact in a float
constexpr int kMostPasses = 3'000;        // of 20 ms each: only a lost click takes this long

std::vector<std::uint32_t> pixelsOf(const vcl::TBitmap& bitmap)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            pixels.push_back(bitmap.Pixel(x, y));
    return pixels;
}

using ClickStorm = MainWindowTest;

TEST_F(ClickStorm, TenThousandQueuedClicksOnAlfaPlusAllArrive)
{
    ASSERT_TRUE(t::ShowAndActivate(*Form1));
    t::PostClicks(*Form1->BitBtn2, kClicks);
    for (int pass = 0; pass < kMostPasses && Model.alfa < kFinalAngle; ++pass)
        t::ProcessEvents(20);
    t::ProcessEvents(50); // a click too many would arrive now

    EXPECT_EQ(Model.alfa, kFinalAngle);
    EXPECT_EQ(Form1->Label2->Caption(), "100000");

    // The panels as they must look at 100 000 degrees: drawn afresh into
    // images of their own from a model that took the same steps.
    const auto shownVelocity = pixelsOf(*Form1->Image2->Bitmap());
    const auto shownForce = pixelsOf(*Form1->Image3->Bitmap());
    MotionModel stepped;
    stepped.initDerived();
    for (int i = 0; i < kClicks; ++i)
        stepped.stepAngle(+10);
    EXPECT_EQ(stepped.vAcross, Model.vAcross);

    auto velocity = std::make_unique<vcl::TImage>(nullptr);
    auto force = std::make_unique<vcl::TImage>(nullptr);
    velocity->Width = 180;
    velocity->Height = 140;
    force->Width = 180;
    force->Height = 33;
    const RenderTarget window = Target;
    const MotionModel shown = Model;
    Target = {window.Image1, velocity.get(), force.get()};
    Model = stepped;
    drawPanels();
    Target = window;
    Model = shown;
    // Row 0 and column 0 are never painted; a fresh image keeps them white
    // as the window's do.
    EXPECT_EQ(pixelsOf(*velocity->Bitmap()), shownVelocity);
    EXPECT_EQ(pixelsOf(*force->Bitmap()), shownForce);
}

} // namespace
