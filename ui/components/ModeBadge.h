#pragma once

#include <QString>
#include <QWidget>

namespace loomia {

// A mode's symbol in white on an orange rounded square, 52 by 52.  It is
// decoration: screen readers skip it.
class ModeBadge final : public QWidget {
    Q_OBJECT
public:
    explicit ModeBadge(QString symbol, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override { return {52, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

} // namespace loomia
