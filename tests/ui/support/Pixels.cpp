/*
 * Draws widgets off screen and tests the colour of single pixels, for checks on what a widget
 * paints.
 */
#include "support/Pixels.h"

namespace loomia::test {

QImage renderWidget(QWidget& widget, qreal scale) {
    widget.ensurePolished();
    // The image holds size × scale device pixels; the pixel ratio lets render() keep drawing in
    // the widget's logical coordinates.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool looksGold(const QColor& color) {
    return color.alpha() > 0 && color.red() > color.green() + 25 && color.green() > color.blue() + 25 &&
           color.red() > 110;
}

bool transparent(const QColor& color) {
    return color.alpha() == 0;
}

} // namespace loomia::test
