/*
 * Paints the on/off switch: a capsule track, filled gold-orange when checked or faint white with a
 * light hairline when not, and a white knob inset two pixels from the track's ends. The knob's
 * side follows isChecked and its shade darkens while isDown. The focus ring is painted last, so it
 * lies over both track and knob.
 */
#include "ui/components/GlassSwitch.h"

#include "ui/components/ClickToggle.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"

#include <QPainter>

namespace loomia {

namespace {

constexpr qreal knobInset = 2;
constexpr qreal disabledOpacity = 0.45;

} // namespace

GlassSwitch::GlassSwitch(QWidget* parent) : QAbstractButton(parent) {
    // Before anything a screen reader could hear of.
    toggleByClick(*this);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlassSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    // Half a pixel in on every side, so a one-pixel hairline along the edge stays inside the
    // widget; at the 38 by 22 size hint the track runs from 0.5 to 37.5 across and is 21 high.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = capsule(track);
    if (isChecked()) {
        painter.fillPath(shape, GlassPalette::goldOrange());
    } else {
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.16f));
        strokeInnerContour(painter, track, track.height() / 2, QColor::fromRgbF(1, 1, 1, 0.22f), 1);
    }
    // With a 21-high track the knob is 21 - 4 = 17 across; checked, it starts at 37.5 - 2 - 17 =
    // 18.5, unchecked at 0.5 + 2 = 2.5.
    const qreal knob = track.height() - 2 * knobInset;
    const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? QColor(230, 230, 230) : QColor(255, 255, 255));
    painter.drawEllipse(QRectF(x, track.top() + knobInset, knob, knob));
    FocusRing::paint(painter, *this, QRectF(rect()), height() / 2.0);
}

} // namespace loomia
