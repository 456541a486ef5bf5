#pragma once
// The main view: the field as planes in oblique perspective, the field
// lines and arrow, and the particle on its orbit. A frame is always
// clearMainView, drawFieldScene, drawCharge, with the same view twice.

#include "model/MotionModel.h"

/// Blanks the whole main view with the brush, which every frame leaves white.
void clearMainView();

/// Planes, field arrow, its label "B" and the seven field lines.
void drawFieldScene(ViewMode view);

/// The particle; in the stationary-charge view also the orbit centre and the radius line.
void drawCharge(ViewMode view);
