#pragma once

#include <QCheckBox>

namespace loomia {

// A checkbox in the window's tint: a small rounded box, filled gold-orange
// with a white check mark while checked, a light outline otherwise, and its
// text in white on the right.  The whole box and text take clicks; faded
// when disabled.
class TintedCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit TintedCheckBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loomia
