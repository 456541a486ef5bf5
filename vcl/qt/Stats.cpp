/*
 * Gathers the run's figures in one shared struct and writes them as key=value lines when the
 * application quits. Start arms the hooks; the first painted image opens the measurement, and
 * timer events are counted only from then on. Between the begin and the end of a timer event, a
 * canvas change marks that event as drawn. Nothing is locked, so the hooks must all run on one
 * thread.
 */
#include "Stats.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace vcl::stats {

namespace detail {
bool enabled = false;
}

namespace {

struct Figures {
    std::string file;
    double seconds = 0; // 0: run until the program is closed
    // The measurement runs from the first picture to the end, so that
    // start-up costs, reported apart, do not blur the steady state.
    bool measuring = false;
    // Wall-clock time, comparable with times taken outside the process; durations use the
    // monotonic clock, which setting the clock does not disturb.
    long long firstPictureUnixNs = 0;
    double startSeconds = 0;
    double cpuAtStart = 0;
    long long timerEvents = 0;
    long long drawnEvents = 0;
    long long paints = 0;
    double lastEvent = 0;
    double longestGap = 0;
    bool inTimerEvent = false;
    bool drewInEvent = false;
};

Figures figures;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double cpuSeconds(const rusage& usage)
{
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

rusage usageNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

// Without a first picture the wall time is 0 and both CPU figures are the same, as cpuAtStart is
// still 0.
void writeSummary()
{
    const rusage usage = usageNow();
    const double wall = figures.measuring ? monotonicSeconds() - figures.startSeconds : 0;
    std::FILE* out = std::fopen(figures.file.c_str(), "w");
    if (!out)
        return;
    std::fprintf(out, "first_picture_unix_ns=%lld\n", figures.firstPictureUnixNs);
    std::fprintf(out, "wall_seconds=%.6f\n", wall);
    std::fprintf(out, "timer_events=%lld\n", figures.timerEvents);
    std::fprintf(out, "drawn_events=%lld\n", figures.drawnEvents);
    std::fprintf(out, "image_paints=%lld\n", figures.paints);
    std::fprintf(out, "longest_gap_ms=%.3f\n", figures.longestGap * 1e3);
    std::fprintf(out, "cpu_seconds=%.6f\n", cpuSeconds(usage) - figures.cpuAtStart);
    std::fprintf(out, "cpu_seconds_with_startup=%.6f\n", cpuSeconds(usage));
    std::fprintf(out, "peak_rss_kb=%ld\n", usage.ru_maxrss);
    std::fclose(out);
}

} // namespace

// Needs the application object to exist, for the connection below. An empty KESTAVIN_STATS counts
// as unset, and a second call changes nothing.
void Start()
{
    const char* file = std::getenv("KESTAVIN_STATS");
    if (!file || !*file || detail::enabled)
        return;
    figures.file = file;
    if (const char* seconds = std::getenv("KESTAVIN_STATS_SECONDS"))
        figures.seconds = std::atof(seconds);
    detail::enabled = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, writeSummary);
}

namespace detail {

void timerEventBegins()
{
    // Noted even before measuring starts, so an event during which the first picture is painted is
    // counted when it ends.
    figures.inTimerEvent = true;
    figures.drewInEvent = false;
}

void timerEventEnds()
{
    figures.inTimerEvent = false;
    if (!figures.measuring)
        return;
    const double now = monotonicSeconds();
    // Gaps run from the end of one event to the end of the next, and the first has none: ends at
    // 1.000, 1.016 and 1.050 s give 34 ms.
    if (figures.timerEvents > 0 && now - figures.lastEvent > figures.longestGap)
        figures.longestGap = now - figures.lastEvent;
    figures.lastEvent = now;
    ++figures.timerEvents;
    // Adds 0 or 1, however often the event drew.
    figures.drawnEvents += figures.drewInEvent;
}

void canvasChanged()
{
    if (figures.inTimerEvent)
        figures.drewInEvent = true;
}

// The first call only opens the measurement and is not counted itself: three paints give
// image_paints=2.
void imagePainted()
{
    if (figures.measuring) {
        ++figures.paints;
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    figures.firstPictureUnixNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    figures.measuring = true;
    figures.startSeconds = monotonicSeconds();
    figures.cpuAtStart = cpuSeconds(usageNow());
    // A limit of 2.5 quits after 2500 ms, and quitting leads to writeSummary through aboutToQuit.
    if (figures.seconds > 0)
        QTimer::singleShot(static_cast<int>(figures.seconds * 1000), Qt::PreciseTimer, QCoreApplication::instance(),
                           &QCoreApplication::quit);
}

} // namespace detail

} // namespace vcl::stats
