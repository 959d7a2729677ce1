/*
 * A mouse-transparent, unfocusable widget that paints the glass card surface over its whole
 * rectangle at the window corner radius, with no contour.
 */
#include "ui/components/GlassBackdrop.h"

#include "ui/components/GlassCard.h"
#include "ui/style/GlassPalette.h"

#include <QPainter>

namespace loomia {

GlassBackdrop::GlassBackdrop(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void GlassBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    GlassCard::paintSurface(painter, rect(), GlassPalette::windowCornerRadius);
}

} // namespace loomia
