#pragma once
// How a classic font description becomes a Qt font; internal to vcl/ and shared
// by everything there that writes text.

#include "vcl/Graphics.h"

#include <QFont>

namespace vcl {

/// Face, pixel size and style of `font` as a Qt font. "MS Sans Serif", the
/// classic default, becomes "Liberation Sans" of the same metrics; any other
/// name goes to fontconfig as it stands (which aliases "Times New Roman" to
/// Liberation Serif). A negative Height is the character height in pixels,
/// used as the pixel size. A positive Height is the cell height, internal
/// leading included, as in the classic library: the pixel size is scaled so
/// that the Qt font's ascent + descent comes out as that height. Height 0
/// means the classic default of 11 pixels. Antialiasing is left to the caller.
QFont toQFont(const TFont& font);

} // namespace vcl
