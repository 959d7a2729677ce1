#pragma once

#include <QWidget>

class QLabel;

namespace loomia {

// A card's heading: a white symbol followed by its text in the headline
// font.
class SymbolHeadline final : public QWidget {
    Q_OBJECT
public:
    explicit SymbolHeadline(const QString& symbol, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    const QString& symbol() const { return symbol_; }

private:
    QString symbol_;
    QLabel* text_;
};

} // namespace loomia
