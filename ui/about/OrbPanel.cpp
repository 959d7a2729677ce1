/*
 * Paints the update card's frame itself. The constructor makes the padded content column, and each
 * paint fills a continuous rounded rectangle with a fixed dark colour, then strokes the product
 * accent inside the same outline.
 */
#include "ui/about/OrbPanel.h"

#include "model/OrbProduct.h"
#include "ui/layout/Layouts.h"
#include "ui/style/ContinuousShape.h"

#include <QPainter>

namespace loomia {

namespace {

// Converts the product's floating-point accent, opacity included, into a Qt colour on every paint.
QColor accentColor() {
    const RgbaColor& accent = OrbProduct::accent();
    return QColor::fromRgbF(float(accent.red), float(accent.green), float(accent.blue),
                            float(accent.opacity));
}

constexpr qreal radius = 22;

} // namespace

OrbPanel::OrbPanel(QWidget* parent) : QWidget(parent), content_(column(this, 14, QMargins(20, 20, 20, 20))) {
    content_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void OrbPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(rect(), radius), QColor::fromRgbF(0.105f, 0.115f, 0.12f, 1.0f));
    strokeInnerContour(painter, rect(), radius, accentColor(), 1.25);
}

} // namespace loomia
