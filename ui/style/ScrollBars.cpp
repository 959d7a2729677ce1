/*
 * Styles both of a scroll area's bars with one Qt style sheet: thin translucent handles, no arrow
 * buttons and transparent tracks.
 */
#include "ui/style/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace loomia {

namespace {

constexpr int endMargin = 4;

// %1 is the vertical bar's bottom margin, filled in by useOverlayScrollBars; the horizontal rules
// have no placeholder, so both bars can share the finished sheet.
const char* const style = R"(
QScrollBar:vertical { background: transparent; width: 10px; margin: 4px 2px %1px 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0 4px 2px 4px; }
QScrollBar::handle { background: rgba(255, 255, 255, 0.28); border-radius: 3px; }
QScrollBar::handle:hover { background: rgba(255, 255, 255, 0.45); }
QScrollBar::handle:vertical { min-height: 28px; margin: 0 1px; }
QScrollBar::handle:horizontal { min-width: 28px; margin: 1px 0; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";

} // namespace

void useOverlayScrollBars(QAbstractScrollArea& area, int bottomCorner) {
    // The corner's curve reaches into the bar's last `bottomCorner` points.
    const QString sheet = QString::fromLatin1(style).arg(std::max(endMargin, bottomCorner));
    area.verticalScrollBar()->setStyleSheet(sheet);
    area.horizontalScrollBar()->setStyleSheet(sheet);
}

} // namespace loomia
