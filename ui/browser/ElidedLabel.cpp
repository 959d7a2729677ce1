/*
 * Draws one line of text in a fixed color, cut in the middle to the widget's width.
 */
#include "ui/browser/ElidedLabel.h"

#include <QPainter>

namespace loomia {

ElidedLabel::ElidedLabel(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    // Setting the same text again does nothing; a new text updates the size hint and repaints.
    if (text != text_) {
        text_ = text;
        updateGeometry();
        update();
    }
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A minimum width of zero lets layouts shrink the label, leaving the cutting to paintEvent.
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
}

} // namespace loomia
