// How long the desktop's help takes to open the heaviest topics its limits
// admit: from the jump to the window's page laid out and painted (the file
// read and checked, the topic rendered, the window's document made from the
// HTML and drawn). The target is under 100 ms for every topic; the figure is
// the median of the runs, on a machine that may be shared.
#include "HelpTopics.h"

#include "vcl/Help.h"
#include "vcl/HelpFile.h"
#include "vcl/testing/Help.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kTargetMs = 100;
constexpr int kRuns = 15;

QWidget* HelpWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "HelpWindow")
            return widget;
    return nullptr;
}

// One jump to F1 of the file in `folder`, shown and painted; milliseconds.
double OpenOnce()
{
    const auto start = std::chrono::steady_clock::now();
    vcl::help::Jump("Kestavin.hlp", "F1");
    QWidget* window = HelpWindow();
    if (window)
        window->grab();
    const auto end = std::chrono::steady_clock::now();
    // The old page goes with the event loop, as it would between two jumps.
    QApplication::processEvents();
    if (!window || !window->isVisible())
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    vcl::help::SetSearchFolders({folder.path().toStdString()});

    std::vector<std::pair<std::string, std::string>> topics = help_bench::HeaviestTopics();
    {
        std::ifstream in(KESTAVIN_SOURCE_DIR "/help/Kestavin.hlp", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const auto help = vcl::help::ParseHelpFile(bytes.str());
        if (help.ok())
            topics.emplace_back("ProgramHelpF1", help.Find("F1")->markdown);
    }

    bool met = true;
    std::printf("%-30s %8s %8s %10s  (%d runs, target < %.0f ms)\n", "topic", "median", "max", "elements", kRuns,
                kTargetMs);
    for (const auto& [name, body] : topics) {
        QFile file(folder.filePath("Kestavin.hlp"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::fromStdString("#topic F1 Справка\n" + body));
        file.close();
        const auto document = vcl::help::RenderTopic("Справка", body, {}, true);
        std::vector<double> runs;
        // Each jump shows the topic anew in the one window; the first opens it.
        vcl::help::CloseViewer();
        for (int run = 0; run < kRuns; ++run) {
            const double ms = OpenOnce();
            if (ms < 0) {
                std::printf("%-30s not shown: %s\n", name.c_str(), vcl::help::DescribeLimit(document.over).c_str());
                met = false;
                break;
            }
            runs.push_back(ms);
        }
        if (runs.empty())
            continue;
        std::sort(runs.begin(), runs.end());
        const double median = runs[runs.size() / 2];
        met = met && median < kTargetMs;
        std::printf("%-30s %6.1f ms %6.1f ms %10zu %s\n", name.c_str(), median, runs.back(), document.elements,
                    median < kTargetMs ? "" : "MISSED");
    }
    vcl::help::CloseViewer();
    std::printf("help opens in under %.0f ms: %s\n", kTargetMs, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
