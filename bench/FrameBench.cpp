// One run measures what a timer event costs against the least any frame can
// cost (writing every pixel of the bitmap once) and against the same frame
// drawn with QPainter, then prints the ratios of the medians. The machines
// are shared and noisy, so only ratios of the same run mean anything.
#include "QPainterPeer.h"

#include "model/MotionModel.h"
#include "render/MainView.h"
#include "render/Panels.h"
#include "render/Target.h"
#include "ui/MainForm.h"
#include "vcl/Bitmap.h"
#include "vcl/Forms.h"
#include "vcl/testing/Recording.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kViewWidth = 441;
constexpr int kViewHeight = 400;
// Frames recorded for the peer, replayed in turn, so that it draws the same
// variety of positions as the real frames do (the orbit takes 314 ticks).
constexpr int kRecordedFrames = 314;

struct View {
    ViewMode mode;
    const char* name;
};
constexpr View kViews[] = {{StationaryCharge, "StationaryCharge"}, {StationaryField, "StationaryField"}};

void resetModel(ViewMode view)
{
    Model = MotionModel{};
    Model.initDerived();
    Model.mode = view;
}

// The least the frame's picture needs: every pixel of the bitmap written
// once, in one memset, as the frame's clear writes it (vcl/CanvasShapes.cpp).
void floorMemset(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t{kViewWidth} * kViewHeight);
    for (auto _ : state) {
        std::memset(pixels.data(), 0xFF, pixels.size() * sizeof(pixels[0])); // 0xFFFFFFFF is white
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

// Exactly what the timer event does, on the window's own Image1, with the
// window shown so that every canvas change asks for a repaint as it does in
// the running program.
void frame(benchmark::State& state, ViewMode view)
{
    resetModel(view);
    for (auto _ : state) {
        Form1->Timer1Timer(nullptr);
        benchmark::ClobberMemory();
    }
}

// The frame's first call alone: it writes every pixel, as the floor does.
void clearOnly(benchmark::State& state)
{
    for (auto _ : state) {
        clearMainView();
        benchmark::ClobberMemory();
    }
}

void panels(benchmark::State& state)
{
    resetModel(StationaryCharge);
    for (auto _ : state) {
        drawPanels();
        benchmark::ClobberMemory();
    }
}

std::vector<std::vector<vcl::CanvasCall>> recordFrames(ViewMode view)
{
    resetModel(view);
    std::vector<std::vector<vcl::CanvasCall>> frames;
    for (int i = 0; i < kRecordedFrames; ++i) {
        StartRecording(*Form1->Image1->Canvas);
        Form1->Timer1Timer(nullptr);
        frames.push_back(StopRecording(*Form1->Image1->Canvas));
    }
    return frames;
}

void peerFrame(benchmark::State& state, ViewMode view)
{
    bench::QPainterPeer peer(kViewWidth, kViewHeight, recordFrames(view));
    for (auto _ : state) {
        peer.DrawFrame();
        benchmark::ClobberMemory();
    }
}

// How far the peer's picture is from ours: the same calls should light
// nearly the same pixels, or the comparison would not be fair.
int peerPixelsDiffering(ViewMode view)
{
    std::vector<std::vector<vcl::CanvasCall>> frames = recordFrames(view);
    bench::QPainterPeer peer(kViewWidth, kViewHeight, {frames.back()});
    peer.DrawFrame();
    const vcl::TBitmap& ours = *Form1->Image1->Bitmap();
    int differing = 0;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            differing += peer.Pixel(x, y) != ours.Pixel(x, y);
    return differing;
}

// Shows the usual tables, and keeps each benchmark's median real time.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && !run.error_occurred)
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
        }
    }

    std::map<std::string, double> medians; // nanoseconds
};

void printSummary(const std::map<std::string, double>& ns)
{
    const auto find = [&](const std::string& name) {
        const auto it = ns.find(name);
        return it == ns.end() ? 0.0 : it->second;
    };
    const double floor = find("Floor/memset");
    std::printf("\nMedians of this run, and their ratios:\n");
    std::printf("  floor (memset %d x %d x 4 bytes)    %9.2f us\n", kViewWidth, kViewHeight, floor / 1e3);
    std::printf("  clearMainView alone                %9.2f us\n", find("Clear") / 1e3);
    std::printf("  panels                             %9.2f us\n", find("Panels") / 1e3);
    for (const View& view : kViews) {
        const double ours = find(std::string("Frame/") + view.name);
        const double peer = find(std::string("QPainterFrame/") + view.name);
        if (ours <= 0 || floor <= 0 || peer <= 0)
            continue;
        const double toFloor = ours / floor;
        const double peerToOurs = peer / ours;
        std::printf("  %-16s frame %9.2f us  frame/floor %5.2f (target <= 1.5: %s)\n", view.name, ours / 1e3,
                    toFloor, toFloor <= 1.5 ? "met" : "MISSED");
        std::printf("  %-16s peer  %9.2f us  QPainter/frame %5.2f (target >= 5: %s)\n", view.name, peer / 1e3,
                    peerToOurs, peerToOurs >= 5.0 ? "met" : "MISSED");
        std::printf("  %-16s the peer's picture differs from ours in %d of %d pixels\n", view.name,
                    peerPixelsDiffering(view.mode), kViewWidth * kViewHeight);
    }
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    vcl::Application->Initialize();
    vcl::Application->CreateForm(&Form1);
    Form1->Timer1->Enabled = false; // the benchmarks call the handler themselves
    Form1->Show();

    // Medians over repetitions unless the command line says otherwise (later flags win).
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=20";
    std::string minTime = "--benchmark_min_time=0.05";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    // Repetitions of all benchmarks taken in turn, so that a busy spell of
    // the machine falls on all of them alike rather than on one.
    std::string interleaved = "--benchmark_enable_random_interleaving=true";
    args.insert(args.end(), {repetitions.data(), minTime.data(), aggregatesOnly.data(), interleaved.data()});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    benchmark::RegisterBenchmark("Floor/memset", floorMemset);
    for (const View& view : kViews)
        benchmark::RegisterBenchmark((std::string("Frame/") + view.name).c_str(), frame, view.mode);
    benchmark::RegisterBenchmark("Panels", panels);
    benchmark::RegisterBenchmark("Clear", clearOnly);
    for (const View& view : kViews)
        benchmark::RegisterBenchmark((std::string("QPainterFrame/") + view.name).c_str(), peerFrame, view.mode);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.medians);
    benchmark::Shutdown();
    // Only Application->Run takes the platform down in order; a benchmark
    // never runs the loop, and the platform's own teardown at exit would
    // find its statics gone.
    std::fflush(stdout);
    std::_Exit(0);
}
