#pragma once

#include <QSize>

#include <cmath>

namespace loomia {

// The measures the windows, their panes and their previews share, in points.
namespace WindowMeasures {

// The main window: the sidebar pane, the gap, then the main column.
inline constexpr int sidebarWidth = 190;
inline constexpr int paneGap = 4;
inline constexpr int mainPaneLeft = sidebarWidth + paneGap;
inline constexpr qreal sidebarCornerRadius = 22;
inline constexpr QSize mainMinimumSize{760, 560};
inline constexpr QSize mainDefaultSize{800, 620};

// The lists of the work area (the chosen inputs, the queue) grow with their
// rows up to this height and then scroll, so the sections under them stay
// within reach whatever the number of rows.
inline constexpr int listHeightLimit = 340;

// The compact progress window: a fixed width, and the model's compact
// height plus the strip of the window controls and the card's padding.
inline constexpr int compactWidth = 325;
inline constexpr int compactHeightAllowance = 54;
inline int compactWindowHeight(double compactHeight) {
    return static_cast<int>(std::ceil(compactHeight)) + compactHeightAllowance;
}

} // namespace WindowMeasures

} // namespace loomia
