/*
 * Keeps a transparent child widget over its card: the constructor sizes it to the card and watches
 * the card's events, the filter follows resizes and raises the overlay above children added later,
 * and painting draws only the stroke.
 */
#include "ui/components/ContourOverlay.h"

#include "ui/style/ContinuousShape.h"

#include <QEvent>
#include <QPainter>

namespace loomia {

ContourOverlay::ContourOverlay(QWidget* card, qreal radius, QColor color, qreal width)
    : QWidget(card), radius_(radius), color_(std::move(color)), width_(width) {
    // Clicks fall through to whatever lies under the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(card->rect());
    card->installEventFilter(this);
    raise();
}

void ContourOverlay::setRadius(qreal radius) {
    radius_ = radius;
    update();
}

bool ContourOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != this) {
            // A child added after us would cover the contour.
            raise();
        }
    }
    // Always returns false, so the card still handles every event itself.
    return false;
}

void ContourOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    strokeInnerContour(painter, rect(), radius_, color_, width_);
}

} // namespace loomia
