// The canvas itself: its state, and the record of the calls it receives.
// The drawing is in CanvasLine.cpp, CanvasShapes.cpp and CanvasText.cpp.
#include "Canvas.h"

#include "Bitmap.h"

#include <utility>

namespace vcl {

TCanvas::TCanvas(TBitmap& target)
    : target_(target)
{
}

TCanvas::~TCanvas() = default;

void TCanvas::StartRecording()
{
    calls_.clear();
    recording_ = true;
}

std::vector<CanvasCall> TCanvas::StopRecording()
{
    recording_ = false;
    return std::exchange(calls_, {});
}

void TCanvas::record(CanvasCall::Op op, int x1, int y1, int x2, int y2, std::string_view text)
{
    if (!recording_)
        return;
    calls_.push_back({op, x1, y1, x2, y2, std::string(text), pen_.Color, pen_.Style, brush_.Color});
}

void TCanvas::changing()
{
    if (OnChanging)
        OnChanging();
}

void TCanvas::changed()
{
    if (OnChange)
        OnChange();
}

} // namespace vcl
