#pragma once
// The record of a canvas's calls, for tests that must see what was drawn
// outside the bitmap, or in what order. Only programs linked with the test
// support library (vcl_testing) have it; the program's canvases keep none.

#include "vcl/Canvas.h"
#include "vcl/seam/Seam.h"

#include <vector>

namespace vcl {

/// Keeps every call the canvas receives from now on, including those that
/// fall outside the bitmap, until StopRecording hands them over. Starting
/// again drops what was kept. On the thread that draws on the canvas.
void StartRecording(TCanvas& canvas);
std::vector<CanvasCall> StopRecording(TCanvas& canvas);
bool Recording(const TCanvas& canvas);

} // namespace vcl
