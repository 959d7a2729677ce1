#include "ui/layout/ScrollPage.h"

#include <QLayout>

namespace loomia {

QSize ScrollPage::minimumSizeHint() const {
    const QSize hint = QWidget::minimumSizeHint();
    return {hint.width(), layout() && layout()->hasHeightForWidth() ? 0 : hint.height()};
}

} // namespace loomia
