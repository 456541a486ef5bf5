#pragma once
// The images the renderers draw on.
//
// The drawing routines take no arguments and reach their images through one
// program-wide place, the way the window's own routines reach its controls.
// The main window fills it in when it has built its images; tests fill it
// with images of their own.

#include "vcl/ExtCtrls.h"

struct RenderTarget {
    vcl::TImage* Image1 = nullptr; ///< the main view, 441 x 400
    vcl::TImage* Image2 = nullptr; ///< the velocity panel, 180 x 140
    vcl::TImage* Image3 = nullptr; ///< the force panel, 180 x 33
};

extern RenderTarget Target;

/// A coordinate computed from model values becomes a pixel by truncation
/// toward zero: 169.7 gives 169 and -40.3 gives -40, never -41.
inline int px(double coordinate)
{
    return static_cast<int>(coordinate);
}
