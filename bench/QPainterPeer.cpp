// The only file of the benchmarks that uses Qt: it is the peer, the frame
// drawn through QPainter, which our rasterizer is measured against.
#include "QPainterPeer.h"

#include "vcl/qt/FontMapping.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <utility>

namespace bench {

namespace {

QColor qColorOf(vcl::TColor color)
{
    return QColor::fromRgb(vcl::ColorToRGB(color));
}

// The box [x1, x2) x [y1, y2) as QPainter's outline rectangle: an aliased
// 1-pixel outline of QRect(x, y, w, h) covers w + 1 columns and h + 1 rows.
QRect outlineBox(const vcl::CanvasCall& call)
{
    const int left = std::min(call.x1, call.x2);
    const int top = std::min(call.y1, call.y2);
    const int right = std::max(call.x1, call.x2);
    const int bottom = std::max(call.y1, call.y2);
    return QRect(left, top, right - left - 1, bottom - top - 1);
}

} // namespace

struct QPainterPeer::Impl {
    QImage image;
    std::vector<std::vector<vcl::CanvasCall>> frames;
    std::size_t next = 0;
    // Set up once, as a careful Qt program would: the font and its metrics.
    QFont font;
    QFontMetrics metrics{font};

    void draw(const std::vector<vcl::CanvasCall>& calls);
};

QPainterPeer::QPainterPeer(int width, int height, std::vector<std::vector<vcl::CanvasCall>> frames)
    : impl_(std::make_unique<Impl>())
{
    impl_->image = QImage(width, height, QImage::Format_RGB32);
    impl_->image.fill(Qt::white);
    impl_->frames = std::move(frames);
    impl_->font = vcl::toQFont(vcl::TFont{});
    impl_->font.setStyleStrategy(QFont::NoAntialias);
    impl_->metrics = QFontMetrics(impl_->font);
}

QPainterPeer::~QPainterPeer() = default;

void QPainterPeer::DrawFrame()
{
    if (impl_->frames.empty())
        return;
    impl_->draw(impl_->frames[impl_->next]);
    impl_->next = (impl_->next + 1) % impl_->frames.size();
}

std::uint32_t QPainterPeer::Pixel(int x, int y) const
{
    return impl_->image.pixel(x, y) & 0xFFFFFFu;
}

void QPainterPeer::Impl::draw(const std::vector<vcl::CanvasCall>& calls)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);

    QPen solid(Qt::black, 1, Qt::SolidLine, Qt::FlatCap);
    QPen dotted(Qt::black, 1, Qt::CustomDashLine, Qt::FlatCap);
    dotted.setDashPattern({3, 3});
    QPoint penPos;
    for (const vcl::CanvasCall& call : calls) {
        switch (call.op) {
        case vcl::CanvasCall::MoveTo:
            penPos = QPoint(call.x1, call.y1);
            break;
        case vcl::CanvasCall::LineTo: {
            const QPoint to(call.x1, call.y1);
            if (call.penStyle == vcl::psDot) {
                // The gaps of a dotted line take the brush colour.
                solid.setColor(qColorOf(call.brushColor));
                painter.setPen(solid);
                painter.drawLine(penPos, to);
                dotted.setColor(qColorOf(call.penColor));
                painter.setPen(dotted);
            } else {
                solid.setColor(qColorOf(call.penColor));
                painter.setPen(solid);
            }
            painter.drawLine(penPos, to);
            penPos = to;
            break;
        }
        case vcl::CanvasCall::Rectangle:
        case vcl::CanvasCall::Ellipse:
            solid.setColor(qColorOf(call.penColor));
            painter.setPen(solid);
            painter.setBrush(qColorOf(call.brushColor));
            if (call.op == vcl::CanvasCall::Rectangle)
                painter.drawRect(outlineBox(call));
            else
                painter.drawEllipse(outlineBox(call));
            break;
        case vcl::CanvasCall::TextOut: {
            const QString text = QString::fromStdString(call.text);
            const QRect cell(call.x1, call.y1, metrics.horizontalAdvance(text), metrics.height());
            painter.fillRect(cell, qColorOf(call.brushColor));
            solid.setColor(Qt::black);
            painter.setPen(solid);
            painter.drawText(call.x1, call.y1 + metrics.ascent(), text);
            break;
        }
        }
    }
}

} // namespace bench
