/*
 * Outlines the main window's sidebar and main column as one path of two continuous rounded
 * rectangles, placed by the shared window measures.
 */
#include "ui/style/WindowPanes.h"

#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/WindowMeasures.h"

#include <algorithm>

namespace loomia {

QPainterPath windowPanes(const QRectF& bounds, qreal inset) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QRectF sidebar = QRectF(bounds.left(), bounds.top(), WindowMeasures::sidebarWidth, bounds.height())
                               .adjusted(inset, inset, -inset, -inset);
    const QRectF main =
        QRectF(bounds.left() + WindowMeasures::mainPaneLeft, bounds.top(),
               std::max(bounds.width() - WindowMeasures::mainPaneLeft, qreal(0)), bounds.height())
            .adjusted(inset, inset, -inset, -inset);
    // Reducing each radius by the inset keeps the corners concentric with the outline that has no
    // inset.
    path.addPath(continuousRoundedRect(sidebar, WindowMeasures::sidebarCornerRadius - inset));
    // With 800-wide bounds and inset 1, the main pane spans 195 to 799; bounds narrower than 194
    // plus twice the inset leave only the sidebar.
    if (main.width() > 0) {
        path.addPath(continuousRoundedRect(main, GlassPalette::windowCornerRadius - inset));
    }
    return path;
}

} // namespace loomia
