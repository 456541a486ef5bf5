// The real window on a real display, as a demonstration runs for hours: a
// click every 50 ms on the angle buttons (up to 360 degrees, down to -360,
// and again), a view switch every second, the timer drawing all along.
// Resident memory may not grow by more than 1 MiB after the first seconds,
// and nothing may appear on standard error (where the platform's warnings
// and the sanitizers' reports go). KESTAVIN_SOAK_SECONDS sets the length.
//
// The clicks come in through the platform layer's widgets in this process
// rather than from an outside tool: every click is accounted for, the
// memory is this process's own, and the run does not depend on where a
// window manager puts the window.

#include "SoakSupport.h"

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/Forms.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace t = vcl::drive;

constexpr long long kDefaultSeconds = 20;
constexpr int kClickEveryMs = 50;
constexpr int kClicksPerSecond = 1000 / kClickEveryMs;
constexpr int kWarmUpSeconds = 5; // fonts, glyph caches and the X connection settle
constexpr int kClicksPerSweep = 72; // -360 to 360 in steps of 10

/// Standard error goes to a file for as long as this lives.
class CapturedStderr {
public:
    CapturedStderr() : path_(::testing::TempDir() + "kestavin-soak-stderr.txt")
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 2);
        close(file);
    }
    ~CapturedStderr() { restore(); }

    /// Restores standard error and gives what was written meanwhile.
    std::string finish()
    {
        restore();
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    std::string path_;
    int saved_ = -1;
};

TEST(WindowSoak, ClicksEvery50MsAndAViewSwitchEverySecondLeakNothingAndSayNothing)
{
    const long long seconds = soak::fromEnvironment("KESTAVIN_SOAK_SECONDS", kDefaultSeconds);
    ASSERT_GT(seconds, kWarmUpSeconds);

    CapturedStderr captured;
    Model = MotionModel{};
    Model.initDerived();
    vcl::Application->Initialize();
    vcl::Application->CreateForm(&Form1);
    ASSERT_NE(Form1, nullptr);
    ASSERT_TRUE(t::ShowAndActivate(*Form1));

    long long clicks = 0;
    int expectedAngle = 0;
    int stalledSeconds = 0;
    std::size_t residentAfterWarmUp = 0;
    for (long long second = 0; second < seconds; ++second) {
        t::ChooseMenuItem(second % 2 == 0 ? *Form1->N6 : *Form1->N5);
        EXPECT_EQ(Model.mode, second % 2 == 0 ? StationaryField : StationaryCharge);
        const float phaseAtStart = Model.phase;
        for (int i = 0; i < kClicksPerSecond; ++i) {
            // Up from 0 to 360, then sweeps of 720 degrees down and up.
            const bool up = (clicks + kClicksPerSweep / 2) / kClicksPerSweep % 2 == 0;
            t::Click(up ? *Form1->BitBtn2 : *Form1->BitBtn1);
            expectedAngle += up ? 10 : -10;
            ++clicks;
            t::ProcessEvents(kClickEveryMs);
        }
        ASSERT_EQ(Model.alfa, static_cast<float>(expectedAngle)) << "after " << clicks << " clicks";
        ASSERT_EQ(Form1->Label2->Caption(), std::to_string(expectedAngle));
        // A second without a single timer event is a window that has locked up.
        stalledSeconds += Model.phase == phaseAtStart;
        if (second + 1 == kWarmUpSeconds)
            residentAfterWarmUp = soak::residentBytes();
    }
    const std::size_t residentAtEnd = soak::residentBytes();
    delete Form1;
    Form1 = nullptr;
    const std::string errors = captured.finish();

    EXPECT_EQ(stalledSeconds, 0);
    EXPECT_EQ(errors, "");
    if (soak::kResidentMemoryMeaningful) {
        EXPECT_LE(residentAtEnd, residentAfterWarmUp + soak::kAllowedGrowthBytes)
            << "resident memory grew from " << residentAfterWarmUp << " to " << residentAtEnd << " bytes";
    }
    std::printf("%lld clicks, %lld view switches, resident %zu -> %zu bytes\n", clicks, seconds, residentAfterWarmUp,
                residentAtEnd);
}

} // namespace
