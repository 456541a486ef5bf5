#pragma once
// Where the platform layer tells what it does to whoever listens: the tests
// and the benchmark's counted build. The program links the side of these
// calls that does nothing (seam/ProgramSide.cpp, in the library vcl), the
// tests the side that listens (testing/, in vcl_testing), so that nothing
// only a test needs is in the shipped program. A backend keeps its own in
// <backend>/seam/ and <backend>/testing/ alike.

#include "vcl/Graphics.h"

#include <string>
#include <string_view>

namespace vcl {

class TCanvas;

/// One call a canvas received, with the pen and brush in force at the call.
struct CanvasCall {
    enum Op { MoveTo, LineTo, Rectangle, Ellipse, TextOut };
    Op op;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // MoveTo, LineTo, TextOut use x1, y1
    std::string text;                   // TextOut only
    TColor penColor = clBlack;
    TPenStyle penStyle = psSolid;
    TColor brushColor = clWhite;
    bool operator==(const CanvasCall&) const = default;
};

namespace seam {

/// Every drawing call, before it draws, including the calls that fall
/// outside the bitmap. A view, not a string: a default string would be a
/// temporary at every call, whose destructor the browser build's exception
/// handling makes dear on every canvas call.
void CanvasCalled(const TCanvas& canvas, CanvasCall::Op op, int x1, int y1, int x2, int y2,
                  std::string_view text = {});
/// The canvas is going away: nothing may still take it for a later one at
/// the same address.
void CanvasDestroyed(const TCanvas& canvas);

} // namespace seam
} // namespace vcl
