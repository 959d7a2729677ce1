#include "ui/style/FocusRing.h"

#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"

#include <QWidget>

namespace loomia {

void FocusRing::paint(QPainter& painter, const QWidget& widget, const QRectF& shape, qreal radius) {
    if (widget.hasFocus()) {
        paint(painter, shape, radius);
    }
}

void FocusRing::paint(QPainter& painter, const QRectF& shape, qreal radius) {
    QColor separation = GlassPalette::workFill();
    separation.setAlphaF(0.9f);
    strokeInnerContour(painter, shape.adjusted(width, width, -width, -width), std::max(radius - width, 0.0),
                       separation, 1);
    strokeInnerContour(painter, shape, radius, GlassPalette::goldOrange(), width);
}

} // namespace loomia
