/*
 * Paints a rounded glass surface as the card's own background and, when asked, puts a
 * ContourOverlay child over it for the gold contour; the static painters let other widgets draw
 * the same surface. The corner radius lives in both the card and its overlay, and setCornerRadius
 * updates both.
 */
#include "ui/components/GlassCard.h"

#include "ui/components/ContourOverlay.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassSurface.h"

#include <QPainter>

namespace loomia {

GlassCard::GlassCard(QWidget* parent, qreal cornerRadius, bool drawContour)
    : QWidget(parent), cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (drawContour) {
        // The overlay is a child, so Qt deletes it with the card.
        contour_ =
            new ContourOverlay(this, cornerRadius, GlassPalette::goldOrange(), GlassPalette::contourWidth);
    }
}

void GlassCard::setCornerRadius(qreal radius) {
    cornerRadius_ = radius;
    if (contour_) {
        contour_->setRadius(radius);
    }
    update();
}

void GlassCard::paintSurface(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                             const UiEnvironment& environment) {
    const QPainterPath shape = continuousRoundedRect(rect, cornerRadius);
    // With reduced transparency, a window-background fill goes under the glass first.
    if (environment.reduceTransparency) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, GlassPalette::windowBackground());
        painter.restore();
    }
    CompatibleGlassSurface::paint(painter, shape, std::nullopt, CompatibleGlassSurface::Body::pane,
                                  environment);
}

void GlassCard::paintContour(QPainter& painter, const QRectF& rect, qreal cornerRadius) {
    strokeInnerContour(painter, rect, cornerRadius, GlassPalette::goldOrange(), GlassPalette::contourWidth);
}

void GlassCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter, rect(), cornerRadius_);
}

} // namespace loomia
