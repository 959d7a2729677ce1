/*
 * Paints surface backgrounds into a given shape. CompatibleGlassSurface::paint picks one of three
 * fills from the UiEnvironment each time it paints, and LegacyGlassBackdrop supplies the final
 * fill for the legacy branch.
 */
#include "ui/style/GlassSurface.h"

#include "ui/style/GlassPalette.h"

#include <QLinearGradient>
#include <QPainter>

namespace loomia {

namespace {

// Each fill turns on antialiasing, so curved edges are smooth; the callers' save/restore keeps
// that setting from leaking out.
void fill(QPainter& painter, const QPainterPath& shape, const QBrush& brush) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, brush);
}

// Dark glass: a dark body with a faint light sheen from the top edge, so
// the surface reads as a pane over whatever lies behind.
void paintGlass(QPainter& painter, const QPainterPath& shape, std::optional<QColor> tint,
                CompatibleGlassSurface::Body body) {
    // A window pane is almost opaque (0.99), while a control lets about a quarter of the view
    // behind it show through (0.72).
    const float opacity = body == CompatibleGlassSurface::Body::pane ? 0.99f : 0.72f;
    fill(painter, shape, QColor::fromRgbF(0.09f, 0.10f, 0.11f, opacity));
    if (tint) {
        fill(painter, shape, *tint);
    }
    const QRectF bounds = shape.boundingRect();
    QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.10f));
    sheen.setColorAt(0.45, QColor::fromRgbF(1, 1, 1, 0.03f));
    sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.0f));
    fill(painter, shape, sheen);
}

} // namespace

void CompatibleGlassSurface::paint(QPainter& painter, const QPainterPath& shape, std::optional<QColor> tint,
                                   Body body, const UiEnvironment& environment) {
    painter.save();
    if (environment.reduceTransparency) {
        fill(painter, shape, GlassPalette::windowBackground());
    } else if (environment.material == UiEnvironment::Material::glass) {
        paintGlass(painter, shape, tint, body);
    } else {
        // Without a tint, this first fill is transparent and paints nothing, leaving only the
        // backdrop.
        fill(painter, shape, tint.value_or(Qt::transparent));
        LegacyGlassBackdrop::paint(painter, shape);
    }
    painter.restore();
}

void LegacyGlassBackdrop::paint(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    fill(painter, shape, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.86f));
    painter.restore();
}

} // namespace loomia
