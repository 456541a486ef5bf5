#include "Panels.h"

#include "Target.h"
#include "model/MotionModel.h"

#include <cmath>

using namespace vcl;

void drawPanels()
{
    const MotionModel& m = Model;

    // Velocity: 3 x speed pixels long, straight up at alfa 0, turning
    // clockwise as alfa grows; a plain line without a head. The frame leaves
    // row 0 and column 0 of the bitmap as they were.
    TCanvas* velocity = Target.Image2->Canvas;
    velocity->Rectangle(1, 1, 180, 140);
    velocity->MoveTo(px(m.arrowOriginX), px(m.arrowOriginY));
    velocity->LineTo(px(double(m.arrowOriginX) + std::sin(double(m.alfaRad)) * (3.0 * double(m.speed))),
                     px(double(m.arrowOriginY) - std::cos(double(m.alfaRad)) * (3.0 * double(m.speed))));
    velocity->TextOut(10, 70, "V");

    // Force: the magnitude only. The bar starts at 90 and ends before
    // 91 + 2 |vAcross|, so it is one pixel long when there is no force.
    TCanvas* force = Target.Image3->Canvas;
    force->Rectangle(1, 1, 180, 33);
    force->TextOut(10, 10, "F");
    force->Pen->Color = clBlue;
    force->MoveTo(90, 16);
    force->LineTo(px(std::fabs(double(m.vAcross)) * 2.0 + 91.0), 16);
    force->Pen->Color = clBlack;
}
