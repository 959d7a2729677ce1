#pragma once

#include <QColor>
#include <QWidget>

namespace loomia {

// One symbol painted at the screen's resolution, as a fixed-size widget.
class SymbolGlyph final : public QWidget {
    Q_OBJECT
public:
    SymbolGlyph(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
    const QString& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor color_;
};

} // namespace loomia
