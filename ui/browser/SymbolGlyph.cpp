/*
 * A fixed square widget that paints one named symbol, antialiased and filling its whole rectangle,
 * in the colour given at construction; mouse events pass through it.
 */
#include "ui/browser/SymbolGlyph.h"

#include "ui/style/SymbolIcon.h"

#include <QPainter>

namespace loomia {

SymbolGlyph::SymbolGlyph(const QString& name, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), name_(name), color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolIcon::paint(painter, name_, QRectF(rect()), color_);
}

} // namespace loomia
