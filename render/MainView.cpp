#include "MainView.h"

#include "Target.h"

#include <cmath>

using namespace vcl;

namespace {

constexpr double kPerspective = 0.7;

TCanvas* mainCanvas()
{
    return Target.Image1->Canvas;
}

/// One plane at vertical offset yOff: a dotted parallelogram whose back edge
/// is raised and moved right by the projected depth, whose front edge is
/// lowered and moved left by it, and two solid half-axes from the middle of
/// its right edge to its centre and on to the middle of its front edge.
void drawPlane(TCanvas* canvas, double yOff)
{
    const MotionModel& m = Model;
    const double d = double(m.planeDepth) * kPerspective;
    const double cx = m.centerX;
    const double cy = m.centerY;
    const double w = m.planeHalfWidth;

    canvas->Pen->Style = psDot;
    canvas->MoveTo(px(cx - w + d), px(cy - d + yOff));
    canvas->LineTo(px(cx + w + d), px(cy - d + yOff));
    canvas->LineTo(px(cx + w - d), px(cy + d + yOff));
    canvas->LineTo(px(cx - w - d), px(cy + d + yOff));
    canvas->LineTo(px(cx - w + d), px(cy - d + yOff));

    canvas->Pen->Style = psSolid;
    canvas->MoveTo(px(cx + w), px(cy + yOff));
    canvas->LineTo(px(cx), px(cy + yOff));
    canvas->LineTo(px(cx - d), px(cy + d + yOff));
}

/// The particle's offset from the orbit centre, stored as floats before use;
/// the 0.7 flattens the circle into the ellipse a horizontal circle makes in
/// the perspective.
struct OrbitOffset {
    float dx;
    float dy;
};

OrbitOffset orbitOffset()
{
    const MotionModel& m = Model;
    return {static_cast<float>(std::cos(double(m.phase)) * double(m.orbitRadius)),
            static_cast<float>(std::sin(double(m.phase)) * (kPerspective * double(m.orbitRadius)))};
}

} // namespace

void clearMainView()
{
    mainCanvas()->Rectangle(-1, -1, 450, 410);
}

void drawFieldScene(ViewMode view)
{
    const MotionModel& m = Model;
    TCanvas* canvas = mainCanvas();

    canvas->Pen->Color = clBlue;
    if (view == StationaryCharge) {
        for (int i = -2; i <= 4; ++i)
            drawPlane(canvas, i * double(m.planeSpacing) + double(m.gridShift));
    } else {
        drawPlane(canvas, 0.0);
    }
    canvas->Pen->Color = clBlack;

    canvas->TextOut(30, px(m.centerY), "B");

    // The field arrow, 40 pixels long, pointing up the field.
    canvas->MoveTo(20, 210);
    canvas->LineTo(20, 170);
    canvas->LineTo(17, 180);
    canvas->MoveTo(20, 170);
    canvas->LineTo(23, 180);

    const double cx = m.centerX;
    const double w = m.planeHalfWidth;
    const double depth = m.depthShift;
    for (const double x : {cx, cx - w, cx + w, cx - depth, cx - w - depth, cx + depth, cx + w + depth}) {
        canvas->MoveTo(px(x), 0);
        canvas->LineTo(px(x), 401);
    }
}

void drawCharge(ViewMode view)
{
    const MotionModel& m = Model;
    TCanvas* canvas = mainCanvas();

    const OrbitOffset orbit = orbitOffset();
    const double x = double(m.centerX) + double(orbit.dx);
    const double y = double(m.centerY) + double(orbit.dy);
    const double r = m.chargeRadius;

    canvas->Brush->Color = clRed;
    if (view == StationaryCharge) {
        canvas->Ellipse(px(x - r), px(y + r), px(x + r), px(y - r));

        canvas->Brush->Color = clWhite;
        const double cx = m.centerX;
        const double cy = m.centerY;
        canvas->Ellipse(px(cx - 2), px(cy + 2), px(cx + 2), px(cy - 2));

        canvas->MoveTo(px(cx), px(cy));
        canvas->LineTo(px(cx + double(orbit.dx)), px(cy + double(orbit.dy)));
    } else {
        const double shift = m.chargeShift;
        canvas->Ellipse(px(x - r), px(y + r + shift), px(x + r), px(y - r + shift));
        canvas->Brush->Color = clWhite;
    }
}
