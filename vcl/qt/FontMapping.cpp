/*
 * Builds a Qt font from a classic one: face and style are set first, then the sign of Height picks
 * how the pixel size is found.
 */
#include "FontMapping.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

constexpr int kDefaultPixelSize = 11;
// Large enough that the measured cell height carries no rounding of its own.
constexpr int kReferencePixelSize = 100;

QString familyFor(const std::string& name)
{
    if (name == "MS Sans Serif")
        return QStringLiteral("Liberation Sans");
    return QString::fromStdString(name);
}

// Measures its own copy of the font at 100 pixels and scales from there: if that cell is 115 high,
// a wanted height of 16 gives 1600 / 115, rounded to 14.
int pixelSizeForCellHeight(QFont font, int cellHeight)
{
    font.setPixelSize(kReferencePixelSize);
    const qreal referenceCell = QFontMetricsF(font).height();
    if (referenceCell <= 0)
        return cellHeight;
    const auto size = std::lround(cellHeight * kReferencePixelSize / referenceCell);
    // Qt accepts only pixel sizes above zero, so a result rounded to 0 becomes 1.
    return static_cast<int>(std::max(1L, size));
}

} // namespace

QFont toQFont(const TFont& font)
{
    QFont result(familyFor(font.Name));
    result.setBold(font.Style.bold);
    result.setItalic(font.Style.italic);
    result.setUnderline(font.Style.underline);
    result.setStrikeOut(font.Style.strikeOut);
    if (font.Height < 0)
        result.setPixelSize(-font.Height);
    else if (font.Height > 0)
        result.setPixelSize(pixelSizeForCellHeight(result, font.Height));
    else
        result.setPixelSize(kDefaultPixelSize);
    return result;
}

} // namespace vcl
