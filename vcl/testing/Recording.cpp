// The tests' side of the canvas's seam: the records, kept apart from the
// canvases so that the program's canvases carry no room for them.
#include "Recording.h"

#include <atomic>
#include <unordered_map>
#include <utility>

namespace vcl {

namespace {

// The counted benchmark build links this side too: every canvas call there
// costs one relaxed load while nothing records.
std::atomic<bool> anyRecording{false};

std::unordered_map<const TCanvas*, std::vector<CanvasCall>>& records()
{
    // Never destroyed: a canvas may outlive static destruction's turn here.
    static auto* records = new std::unordered_map<const TCanvas*, std::vector<CanvasCall>>;
    return *records;
}

} // namespace

void StartRecording(TCanvas& canvas)
{
    records()[&canvas].clear();
    anyRecording.store(true, std::memory_order_relaxed);
}

std::vector<CanvasCall> StopRecording(TCanvas& canvas)
{
    std::vector<CanvasCall> calls;
    if (const auto node = records().extract(&canvas))
        calls = std::move(node.mapped());
    anyRecording.store(!records().empty(), std::memory_order_relaxed);
    return calls;
}

bool Recording(const TCanvas& canvas)
{
    return anyRecording.load(std::memory_order_relaxed) && records().contains(&canvas);
}

namespace seam {

void CanvasCalled(const TCanvas& canvas, CanvasCall::Op op, int x1, int y1, int x2, int y2, std::string_view text)
{
    if (!anyRecording.load(std::memory_order_relaxed))
        return;
    const auto record = records().find(&canvas);
    if (record == records().end())
        return;
    record->second.push_back(
        {op, x1, y1, x2, y2, std::string(text), canvas.Pen->Color, canvas.Pen->Style, canvas.Brush->Color});
}

void CanvasDestroyed(const TCanvas& canvas)
{
    if (!anyRecording.load(std::memory_order_relaxed))
        return;
    records().erase(&canvas);
    anyRecording.store(!records().empty(), std::memory_order_relaxed);
}

} // namespace seam
} // namespace vcl
