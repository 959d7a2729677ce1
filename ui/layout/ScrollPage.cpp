/*
 * Configures a scroll area for a vertically scrolling, transparent page and installs pages in it.
 * ScrollPage reports no minimum height when its layout is height-for-width, so the area sizes the
 * page by its content at the width it is given.
 */
#include "ui/layout/ScrollPage.h"

#include "ui/style/ScrollBars.h"

#include <QLayout>
#include <QScrollArea>

namespace loomia {

QSize ScrollPage::minimumSizeHint() const {
    const QSize hint = QWidget::minimumSizeHint();
    // A zero height leaves the area to use the layout's height for the actual width.
    return {hint.width(), layout() && layout()->hasHeightForWidth() ? 0 : hint.height()};
}

void setUpScrollPage(QScrollArea& area, int bottomCorner) {
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true); // the page takes exactly the viewport's width
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setAutoFillBackground(false);
    area.viewport()->setAutoFillBackground(false);
    area.setFocusPolicy(Qt::NoFocus);
    useOverlayScrollBars(area, bottomCorner);
}

void showScrollPage(QScrollArea& area, QWidget* page) {
    area.setWidget(page);
    page->setAutoFillBackground(false);
}

} // namespace loomia
