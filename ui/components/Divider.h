#pragma once

#include <QWidget>

namespace loomia {

// A hairline that separates the groups of a card, as wide as it is laid out.
class Divider final : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loomia
