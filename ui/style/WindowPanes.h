#pragma once

#include <QPainterPath>
#include <QRectF>

namespace loomia {

// The main window's two panes, the sidebar and the main column with the gap
// between them, for content that fills `bounds`; each pane inset by `inset`
// on every side (a contour's half width), its corners following.
QPainterPath windowPanes(const QRectF& bounds, qreal inset = 0);

} // namespace loomia
