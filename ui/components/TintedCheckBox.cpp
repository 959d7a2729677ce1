/*
 * Paints a checkbox by hand: a 14-pixel rounded box centred vertically at the left edge, with its
 * text starting 7 pixels to the right of the box. Focus is a gold-orange contour two pixels
 * outside the box. The size hint and the text area use the same box and gap numbers, and hitButton
 * makes every point of the widget clickable.
 */
#include "ui/components/TintedCheckBox.h"

#include "ui/components/ClickToggle.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace loomia {

namespace {

constexpr int boxSize = 14;
constexpr int textGap = 7;
constexpr qreal boxRadius = 4;
constexpr qreal disabledOpacity = 0.45;

} // namespace

TintedCheckBox::TintedCheckBox(QWidget* parent) : QCheckBox(parent) {
    // Before anything a screen reader could hear of.
    toggleByClick(*this);
    setFont(textFont(TextStyle::body));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the focus where it was; the ring shows for the keyboard.
    setFocusPolicy(Qt::TabFocus);
}

QSize TintedCheckBox::sizeHint() const {
    const QFontMetrics metrics(font());
    // Width is box, gap, text and one spare pixel; the height is at least the box plus 4, so the
    // focus contour, 2 pixels outside the box, fits above and below (14 + 4 = 18).
    return {boxSize + textGap + metrics.horizontalAdvance(text()) + 1,
            std::max(boxSize + 4, metrics.height())};
}

bool TintedCheckBox::hitButton(const QPoint& position) const {
    // Any point inside the widget toggles it, the gap and the text included.
    return rect().contains(position);
}

void TintedCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    // Centred vertically; at a height of 18 the box starts at y = 2.
    const QRectF box(0, (height() - boxSize) / 2.0, boxSize, boxSize);
    if (isChecked()) {
        painter.fillPath(continuousRoundedRect(box, boxRadius), GlassPalette::goldOrange());
        QPainterPath check;
        // The tick's two strokes are placed by fixed offsets from the box's edges, which keep its
        // round ends well inside the 14-pixel box.
        check.moveTo(box.left() + 3.5, box.center().y() + 0.2);
        check.lineTo(box.left() + 6, box.bottom() - 3.8);
        check.lineTo(box.right() - 3.2, box.top() + 3.8);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    } else {
        painter.fillPath(continuousRoundedRect(box, boxRadius), QColor::fromRgbF(1, 1, 1, 0.08f));
        strokeInnerContour(painter, box, boxRadius, QColor::fromRgbF(1, 1, 1, 0.35f), 1);
    }
    if (hasFocus()) {
        strokeInnerContour(painter, box.adjusted(-2, -2, 2, 2), boxRadius + 2, GlassPalette::goldOrange(),
                           1.5);
    }
    painter.setPen(GlassPalette::primaryText());
    painter.setFont(font());
    // The text starts at 14 + 7 = 21 and takes the rest of the width, centred vertically like the
    // box.
    const QRectF textArea(boxSize + textGap, 0, width() - boxSize - textGap, height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace loomia
