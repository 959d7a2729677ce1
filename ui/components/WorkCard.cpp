/*
 * Fills a rounded rectangle with the opaque work fill; the gold-orange contour is a child overlay
 * created in the constructor with the same corner radius. Because the dark palette is set on the
 * card itself, Qt passes it on to the card's children.
 */
#include "ui/components/WorkCard.h"

#include "ui/components/ContourOverlay.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/GlassPalette.h"

#include <QPainter>

namespace loomia {

WorkCard::WorkCard(QWidget* parent, qreal cornerRadius)
    : QWidget(parent), cornerRadius_(cornerRadius),
      contour_(
          new ContourOverlay(this, cornerRadius, GlassPalette::goldOrange(), GlassPalette::contourWidth)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Set explicitly, so it also outlasts a later application palette.
    setPalette(darkPalette());
}

void WorkCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect(), cornerRadius_), GlassPalette::workFill());
}

} // namespace loomia
