#pragma once

#include "ui/style/GlassPalette.h"
#include "ui/style/UiEnvironment.h"

#include <QWidget>

namespace loomia {

class ContourOverlay;

// A container on glass in a continuous rounded rectangle, with an optional
// gold-orange contour in front of its content.  Its glass is the dense body
// of a pane (the panes and the compact window are glass cards), which lets
// nothing of other windows read through.  With reduced transparency the
// glass is the opaque window background and the contour stays.  Its content
// is whatever layout or children it is given.
class GlassCard : public QWidget {
    Q_OBJECT
public:
    explicit GlassCard(QWidget* parent = nullptr, qreal cornerRadius = 22, bool drawContour = true);

    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    // The card's layers behind the content, for surfaces that paint
    // themselves rather than hold children.
    static void paintSurface(QPainter& painter, const QRectF& rect, qreal cornerRadius,
                             const UiEnvironment& environment = UiEnvironment::current());
    static void paintContour(QPainter& painter, const QRectF& rect, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    ContourOverlay* contour_ = nullptr;
};

} // namespace loomia
