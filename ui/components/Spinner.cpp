/*
 * A 0-to-360 animation over 900 ms, repeated without end, repaints the spinner on each step. It
 * runs only while the widget is shown and motion is not reduced, and each paint turns a fixed
 * 100-degree arc by the current angle over a faint full ring.
 */
#include "ui/components/Spinner.h"

#include "ui/style/GlassPalette.h"
#include "ui/style/UiEnvironment.h"

#include <QPainter>

namespace loomia {

Spinner::Spinner(QWidget* parent, int size) : QWidget(parent) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    turn_.setStartValue(0.0);
    turn_.setEndValue(360.0);
    turn_.setDuration(900);
    // A loop count of -1 repeats until hideEvent stops it.
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!UiEnvironment::current().reduceMotion) {
        turn_.start();
    }
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the width but at least 1.5; at the default size of 16 it is 2.
    const qreal line = std::max(1.5, width() / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(line, line, -line, -line);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), line));
    painter.drawEllipse(ring);
    QPen arc(GlassPalette::primaryText(), line, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt arc angles are in sixteenths of a degree, counter-clockwise positive, so the negated
    // angle turns the arc clockwise, starting from the top.
    const int start = -qRound(turn_.currentValue().toDouble() * 16);
    painter.drawArc(ring, start + 90 * 16, -100 * 16);
}

} // namespace loomia
