#pragma once

#include <QColor>
#include <QProgressBar>
#include <QVariantAnimation>

#include <optional>

namespace loomia {

// The compact window's progress bar: a glass capsule with a gold contour.
// With a fraction, a tinted fill grows from the left over a 12-high track
// (no fill at all at 0; the fraction is clamped to 0...1) and eases to each
// new width over 0.2 s, or jumps there when motion is reduced; a stream of
// fractions never leaves it more than 0.2 s behind.  Without
// one, a bar moves back and forth inside the capsule.  Screen readers meet
// a progress bar whose value is the fraction in thousandths (a busy bar
// without one).
class GlassArchiveProgressStyle final : public QProgressBar {
    Q_OBJECT
public:
    explicit GlassArchiveProgressStyle(QColor tint, QWidget* parent = nullptr);

    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return fraction_; }
    // The clamped fraction the fill is drawn with at this moment.
    double shownFraction() const { return shown_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintDeterminate(QPainter& painter) const;
    void paintIndeterminate(QPainter& painter) const;
    void updateSweep();

    QColor tint_;
    std::optional<double> fraction_;
    double shown_ = 0;
    QVariantAnimation ease_;
    QVariantAnimation sweep_;
};

} // namespace loomia
