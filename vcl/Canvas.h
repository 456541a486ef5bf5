#pragma once
// A drawing surface: our own rasterizer, to the pixel of the classic drawing rules.

#include "Graphics.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TBitmap;

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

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

class TCanvas {
public:
    explicit TCanvas(TBitmap& target);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

private:
    TPen pen_;
    TBrush brush_;
    TFont font_;

public:
    TPen* const Pen = &pen_;
    TBrush* const Brush = &brush_;
    TFont* const Font = &font_;

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Ellipse(int x1, int y1, int x2, int y2);
    void TextOut(int x, int y, const std::string& text);

    TPoint PenPos() const { return penPos_; }

    /// Called before every call that may change pixels, and after it.
    std::function<void()> OnChanging;
    std::function<void()> OnChange;

    /// Recording keeps every call from now on, including those that fall
    /// outside the bitmap, until StopRecording hands them over.
    void StartRecording();
    std::vector<CanvasCall> StopRecording();
    bool Recording() const { return recording_; }

private:
    // A view, not a string: a default string would be a temporary at every
    // call, whose destructor the browser build's exception handling makes
    // dear on every canvas call.
    void record(CanvasCall::Op op, int x1, int y1, int x2, int y2, std::string_view text = {});
    void changing();
    void changed();

    TBitmap& target_;
    TPoint penPos_;
    bool recording_ = false;
    std::vector<CanvasCall> calls_;
};

} // namespace vcl
