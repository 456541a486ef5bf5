#pragma once
// A drawing surface: our own rasterizer, to the pixel of the classic drawing rules.

#include "Graphics.h"

#include <functional>
#include <memory>
#include <string>

namespace vcl {

class TBitmap;

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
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

private:
    void changing();
    void changed();

    TBitmap& target_;
    TPoint penPos_;
};

} // namespace vcl
