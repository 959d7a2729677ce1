#pragma once

class QAbstractScrollArea;

namespace loomia {

// Thin, translucent scroll bars that sit on the dark surfaces instead of
// the desktop style's grey troughs.
void useOverlayScrollBars(QAbstractScrollArea& area);

} // namespace loomia
