#pragma once

#include <QAbstractButton>

namespace loomia {

// An on/off switch: a capsule track, gold-orange when on, with a white knob
// that sits at the track's right end when on and at its left end when off.
// Checkable; Space toggles it when it has the focus.  Faded when disabled.
class GlassSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit GlassSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {38, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loomia
