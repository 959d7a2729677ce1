#pragma once

#include <QWidget>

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

} // namespace loomia
