#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace loomia {

// A small indeterminate activity indicator: an arc turning while it is
// visible (still when motion is reduced).
class Spinner final : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr, int size = 16);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation turn_;
};

} // namespace loomia
