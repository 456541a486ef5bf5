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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

namespace t = vcl::drive;

constexpr long long kDefaultSeconds = 20;
constexpr int kClickEveryMs = 50;
constexpr int kClicksPerSecond = 1000 / kClickEveryMs;
constexpr int kWarmUpSeconds = 5; // fonts, glyph caches and the X connection settle
constexpr int kClicksPerSweep = 72; // -360 to 360 in steps of 10

/// Standard error goes to a file in memory for as long as this lives: a
/// file no one else can own or fill, that nothing leaves behind. The
/// capture proves it works: a line written through it must come back.
class CapturedStderr {
public:
    CapturedStderr()
    {
        std::fflush(stderr);
        file_ = memfd_create("kestavin-soak-stderr", MFD_CLOEXEC);
        if (file_ < 0) {
            problem_ = std::string("memfd_create: ") + std::strerror(errno);
            return;
        }
        saved_ = dup(2);
        if (saved_ < 0 || dup2(file_, 2) < 0) {
            problem_ = std::string("cannot put standard error in the capture: ") + std::strerror(errno);
            restore();
            return;
        }
        std::fputs(kProbe, stderr);
        std::fflush(stderr);
    }
    ~CapturedStderr()
    {
        restore();
        if (file_ >= 0)
            close(file_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    /// Why standard error is not captured; empty when it is.
    const std::string& problem() const { return problem_; }

    /// Restores standard error and gives what was written meanwhile, the
    /// probe line aside; sets problem() when the probe is not there.
    std::string finish()
    {
        restore();
        std::string text;
        char buffer[4096];
        ssize_t n = 0;
        for (off_t at = 0; file_ >= 0 && (n = pread(file_, buffer, sizeof buffer, at)) > 0; at += n)
            text.append(buffer, static_cast<std::size_t>(n));
        if (text.rfind(kProbe, 0) != 0) {
            problem_ = "the capture did not keep the line written through it";
            return text;
        }
        return text.substr(std::strlen(kProbe));
    }

private:
    static constexpr const char* kProbe = "standard error captured\n";

    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    int file_ = -1;
    int saved_ = -1;
    std::string problem_;
};

TEST(WindowSoak, ClicksEvery50MsAndAViewSwitchEverySecondLeakNothingAndSayNothing)
{
    const long long seconds = soak::fromEnvironment("KESTAVIN_SOAK_SECONDS", kDefaultSeconds);
    ASSERT_GT(seconds, kWarmUpSeconds);

    CapturedStderr captured;
    ASSERT_EQ(captured.problem(), "");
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

    ASSERT_EQ(captured.problem(), "");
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
