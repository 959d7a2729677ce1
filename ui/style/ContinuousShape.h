#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace loomia {

// The one shape of every surface, contour, mask and bar: a rounded rectangle
// with continuous (squircle-like) corners.  Each corner's curve starts
// further along the edges than a circular arc would and bends in gradually;
// where the rectangle is too small for that, the corners tighten towards
// circular arcs, so a radius of half the height gives a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// A capsule: the continuous rounded rectangle with half the shorter side as
// its radius.
QPainterPath capsule(const QRectF& rect);

// Strokes the outline of continuousRoundedRect(rect, radius) along its inner
// edge, so the line never reaches outside the shape.
void strokeInnerContour(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                        qreal width);

} // namespace loomia
