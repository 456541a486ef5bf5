#pragma once
// Colours, pen, brush and font of a drawing surface.

#include <cstdint>
#include <string>

namespace vcl {

/// A colour as the classic library stores it: 0x00BBGGRR. Values with the
/// high bit set name a system colour (resolved by ColorToRGB).
enum TColor : std::uint32_t {
    clBlack = 0x000000,
    clRed = 0x0000FF,
    clBlue = 0xFF0000,
    clWhite = 0xFFFFFF,
    clWindowText = 0x80000008,
};

/// The colour as 0x00RRGGBB, system colours resolved to their classic values.
std::uint32_t ColorToRGB(TColor color);

/// The pen styles the program draws with. Unscoped, so that both `psDot` and
/// `TPenStyle::psDot` read as in the classic library.
enum TPenStyle { psSolid, psDot };

enum TFontCharset : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, RUSSIAN_CHARSET = 204 };

/// Font styles as a small set; the program only ever uses the empty set.
struct TFontStyles {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const TFontStyles&) const = default;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int Width = 1;
};

struct TBrush {
    TColor Color = clWhite;
};

/// Height < 0 is the character height in pixels, as in the classic library.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    TFontCharset Charset = DEFAULT_CHARSET;
    TFontStyles Style;
    bool operator==(const TFont&) const = default;
};

} // namespace vcl
