/*
 * A one-pixel-high widget that stretches horizontally and fills itself with white at 14% alpha.
 */
#include "ui/components/Divider.h"

#include <QPainter>

namespace loomia {

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.14f));
}

} // namespace loomia
