#include "ui/style/ContinuousShape.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace loomia {

namespace {

// How far along each edge a continuous corner reaches, in radii.
constexpr qreal cornerReach = 1.528;
// Where the two control points of one corner's cubic sit, as a fraction of
// the way from the curve's ends to the corner: 0.5523 is a circular arc
// (reach 1); at the full reach the curve meets the arc's apex.
constexpr qreal arcControl = 0.5523;
constexpr qreal continuousControl = 0.822;

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (rect.isEmpty()) {
        return path;
    }
    const qreal half = std::min(rect.width(), rect.height()) / 2;
    radius = std::clamp(radius, qreal(0), half);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal reach = std::min(radius * cornerReach, half);
    const qreal share = (reach / radius - 1) / (cornerReach - 1);
    const qreal control =
        arcControl + (continuousControl - arcControl) * std::clamp(share, qreal(0), qreal(1));
    const qreal pull = reach * (1 - control); // control point distance from the corner

    const qreal l = rect.left();
    const qreal t = rect.top();
    const qreal r = rect.right();
    const qreal b = rect.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(r - reach, t);
    path.cubicTo(r - pull, t, r, t + pull, r, t + reach);
    path.lineTo(r, b - reach);
    path.cubicTo(r, b - pull, r - pull, b, r - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + pull, l + pull, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

void strokeInnerContour(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                        qreal width) {
    // The centre line runs half a line width inside the shape, on the same
    // kind of corner shrunk by as much, so the stroke's outer edge is the
    // shape's own edge.
    const qreal inset = width / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    if (inner.isEmpty()) {
        return;
    }
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(inner, std::max(qreal(0), radius - inset)));
    painter.restore();
}

} // namespace loomia
