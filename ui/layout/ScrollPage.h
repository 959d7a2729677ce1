#pragma once

#include <QWidget>

class QScrollArea;

namespace loomia {

// The content of a vertically scrolling page.  It is as tall as its sections
// at the width it gets: the minimum heights that wrapped texts would need at
// a narrower width must not leave empty room to scroll into below the last
// section.
class ScrollPage final : public QWidget {
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override;
};

// A scrolling page on the window's glass: no frame, never sideways, its
// ground transparent, thin bars that stop short of the pane's rounded
// corner when the page reaches it (`bottomCorner`, 0 when it does not).
// It takes no Tab stop of its own: Tab moves through its controls and the
// page follows.  The caller names it for screen readers.
void setUpScrollPage(QScrollArea& area, int bottomCorner);
// Puts `page` into such an area (replacing and deleting one there), keeping
// it transparent: a scroll area fills the widget it is given.
void showScrollPage(QScrollArea& area, QWidget* page);

} // namespace loomia
