#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace loomia {

// The keyboard focus as the window shows it: the gold contour, thicker,
// along the inner edge of a control's rounded shape, with a thin dark line
// inside it so that it also stands out on gold and orange fills.  It shows
// once the keyboard has moved the focus (Tab, Backtab, a shortcut) and goes
// with the next mouse press.
namespace FocusRing {

inline constexpr qreal width = 2.5;

// Strokes the ring when `widget` has the focus and the keyboard moved it.
void paint(QPainter& painter, const QWidget& widget, const QRectF& shape, qreal radius);
// Strokes the ring when the keyboard moved the focus (for a control painted
// without a widget of its own, as a list paints the buttons of its rows).
void paint(QPainter& painter, const QRectF& shape, qreal radius);

} // namespace FocusRing

} // namespace loomia
