#pragma once

#include <QWidget>

namespace loomia {

class ContourOverlay;

// A container on an opaque dark fill in a continuous rounded rectangle with
// the gold-orange contour in front.  Everything inside draws in the dark
// scheme (light text and controls), whatever the application's palette.
class WorkCard : public QWidget {
    Q_OBJECT
public:
    explicit WorkCard(QWidget* parent = nullptr, qreal cornerRadius = 22);

    qreal cornerRadius() const { return cornerRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    ContourOverlay* contour_;
};

} // namespace loomia
