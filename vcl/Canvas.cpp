// The canvas itself: its state and its notifications. The drawing is in
// CanvasLine.cpp, CanvasShapes.cpp and CanvasText.cpp.
#include "Canvas.h"

#include "Bitmap.h"
#include "seam/Seam.h"

namespace vcl {

TCanvas::TCanvas(TBitmap& target)
    : target_(target)
{
}

TCanvas::~TCanvas()
{
    seam::CanvasDestroyed(*this);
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
