// TextOut's glyphs: Qt shapes and rasterizes the text cell, without
// antialiasing, into pixels the canvas copies into its bitmap.
#include "FontMapping.h"

#include "vcl/CanvasPixels.h"
#include "vcl/backend/Backend.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace vcl::backend {

TextCell RenderTextCell(const TFont& textFont, TColor color, TColor back, const std::string& text)
{
    TextCell cell;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return cell; // no font system without a GUI application
    QFont font = toQFont(textFont);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font);
    const QString qtext = QString::fromStdString(text);
    // The cell is as wide as the pen's advance, so ink that overhangs it is cut off at the edge.
    cell.width = metrics.horizontalAdvance(qtext);
    cell.height = metrics.height();
    // Empty text has no advance and ends here with an empty cell, before an image without pixels
    // is made.
    if (cell.width <= 0 || cell.height <= 0)
        return {};

    QImage image(cell.width, cell.height, QImage::Format_RGB32);
    image.fill(pixelOf(back));
    {
        // The block ends the painter, and with it all drawing, before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(pixelOf(color)));
        // drawText takes the baseline, so the ascent puts the top of the line at row 0.
        painter.drawText(0, metrics.ascent(), qtext);
    }
    cell.pixels.reserve(static_cast<std::size_t>(cell.width) * static_cast<std::size_t>(cell.height));
    for (int y = 0; y < cell.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // The top byte is forced to opaque: 0x00123456 becomes 0xFF123456.
        for (int x = 0; x < cell.width; ++x)
            cell.pixels.push_back(row[x] | 0xFF000000u);
    }
    return cell;
}

} // namespace vcl::backend
