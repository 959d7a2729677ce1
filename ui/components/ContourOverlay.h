#pragma once

#include <QColor>
#include <QWidget>

namespace loomia {

// The gold contour of a card, drawn in front of the card's content along the
// inner edge of its shape.  It covers its parent, follows its size, stays in
// front of siblings added later and lets every click through.
class ContourOverlay final : public QWidget {
    Q_OBJECT
public:
    ContourOverlay(QWidget* card, qreal radius, QColor color, qreal width);

    void setRadius(qreal radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor color_;
    qreal width_;
};

} // namespace loomia
