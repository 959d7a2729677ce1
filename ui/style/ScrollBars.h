#pragma once

class QAbstractScrollArea;

namespace loomia {

// Thin, translucent scroll bars that sit on the dark surfaces instead of
// the desktop style's grey troughs.  `bottomCorner`: the radius of a rounded
// corner the area reaches at its bottom right; the vertical bar stops short
// of it (0 for none).
void useOverlayScrollBars(QAbstractScrollArea& area, int bottomCorner = 0);

} // namespace loomia
