// The program as it ships, with a watcher that counts what the shipped
// program cannot tell from outside: the timer events, the ones that drew,
// and the pictures that reached the screen. scripts/measure-program runs it
// after the rounds against the floor and reads what it prints on exit.
//
//   kestavin_counted <settle seconds> <counted seconds>
// Counts for <counted seconds>, beginning <settle seconds> after the first
// picture, then closes the window and prints key=value lines.
#include "ui/Entry.h"
#include "vcl/qt/testing/Probe.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace vcl;

namespace {

double secondsOn(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Counter : public probe::Watcher {
public:
    Counter(double settle, double seconds) : settle_(settle), seconds_(seconds) {}

    void TimerEventBegins() override
    {
        inTimerEvent_ = true;
        drew_ = false;
    }

    void TimerEventEnds() override
    {
        inTimerEvent_ = false;
        if (!firstPicture_)
            return;
        const double now = secondsOn(CLOCK_MONOTONIC);
        if (!counting_ && now >= countFrom_) {
            counting_ = true;
            countFrom_ = now;
            cpuFrom_ = cpuSeconds();
            lastEvent_ = now;
            return; // the first counted interval starts here
        }
        if (!counting_ || done_)
            return;
        longestGap_ = std::max(longestGap_, now - lastEvent_);
        lastEvent_ = now;
        ++events_;
        drawn_ += drew_;
        if (now - countFrom_ >= seconds_) {
            done_ = true;
            wall_ = now - countFrom_;
            cpu_ = cpuSeconds() - cpuFrom_;
            Form1->Close();
        }
    }

    void ImageChanged() override
    {
        if (inTimerEvent_)
            drew_ = true;
    }

    void PictureShown(detail::DisplayPath path) override
    {
        path_ = path;
        if (!firstPicture_) {
            firstPicture_ = true;
            firstPictureUnixNs_ = static_cast<long long>(secondsOn(CLOCK_REALTIME) * 1e9);
            countFrom_ = secondsOn(CLOCK_MONOTONIC) + settle_;
        }
        if (counting_ && !done_)
            ++shown_;
    }

    void Print() const
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("first_picture_unix_ns=%lld\n", firstPictureUnixNs_);
        std::printf("wall_seconds=%.6f\n", wall_);
        std::printf("cpu_seconds=%.6f\n", cpu_);
        std::printf("timer_events=%lld\n", events_);
        std::printf("drawn_events=%lld\n", drawn_);
        std::printf("pictures_shown=%lld\n", shown_);
        std::printf("longest_gap_ms=%.3f\n", longestGap_ * 1e3);
        std::printf("peak_rss_kb=%ld\n", usage.ru_maxrss);
        std::printf("shared_memory_path=%d\n", path_ == detail::DisplayPath::SharedMemory ? 1 : 0);
    }

private:
    double settle_;
    double seconds_;
    bool inTimerEvent_ = false;
    bool drew_ = false;
    bool firstPicture_ = false;
    bool counting_ = false;
    bool done_ = false;
    long long firstPictureUnixNs_ = 0;
    double countFrom_ = 0;
    double cpuFrom_ = 0;
    double lastEvent_ = 0;
    double longestGap_ = 0;
    double wall_ = 0;
    double cpu_ = 0;
    long long events_ = 0;
    long long drawn_ = 0;
    long long shown_ = 0;
    detail::DisplayPath path_ = detail::DisplayPath::WidgetPaint;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: kestavin_counted <settle seconds> <counted seconds>\n", stderr);
        return 2;
    }
    Counter counter(std::atof(argv[1]), std::atof(argv[2]));
    probe::watcher = &counter;
    RunProgram();
    probe::watcher = nullptr;
    counter.Print();
    return 0;
}
