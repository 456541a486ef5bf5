/*
 * Defines the one set of image pointers the renderers share.
 */
#include "Target.h"

// All three pointers start null; fill them before drawing.
RenderTarget Target;
