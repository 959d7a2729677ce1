/*
 * Draws and sizes one sidebar entry as a hand-painted button. The constructor sets the font,
 * cursor, focus and Return handling. sizeHint measures the symbol and text with the same constants
 * the painter uses. paintEvent lays the card fill, the gold selection tint and the pressed tint
 * over one another, then draws the symbol, the elided text, the contour and the focus ring on top.
 */
#include "ui/main/SidebarEntry.h"

#include "ui/components/ReturnPress.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"
#include "ui/style/TextStyles.h"

#include <QPainter>

namespace loomia {

namespace {

// These constants are the inset on every side and the symbol's size and gap; sizeHint and
// paintEvent both read them, so a change keeps measuring and drawing in step.
constexpr int padding = 12;
constexpr int symbolSize = 15;
constexpr int symbolGap = 8;
constexpr qreal radius = 12;

} // namespace

SidebarEntry::SidebarEntry(QString symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setFont(textFont(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    // Reached with Tab; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    pressWithReturn(*this);
}

// Repaints only when the state really changes, so repeated calls with the same value cost nothing.
void SidebarEntry::setSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

// Example: a text 80 wide in a font 17 high gives 12*2+15+8+80 = 127 by 12*2+max(17,15) = 41.
QSize SidebarEntry::sizeHint() const {
    const QFontMetrics metrics(font());
    return {padding * 2 + symbolSize + symbolGap + metrics.horizontalAdvance(text()),
            padding * 2 + std::max(metrics.height(), symbolSize)};
}

void SidebarEntry::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to every later layer, so the fill, symbol, text and contour all dim
    // together.
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF bounds = rect();
    const QPainterPath shape = continuousRoundedRect(bounds, radius);
    painter.fillPath(shape, GlassPalette::workFill());
    if (selected_) {
        QColor gold = GlassPalette::goldOrange();
        gold.setAlphaF(0.22f);
        painter.fillPath(shape, gold);
    }
    if (isDown()) {
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.06f));
    }
    const qreal middle = bounds.height() / 2;
    // The symbol box is centred vertically: in an entry 41 high it starts at 20.5 - 7.5 = 13.
    SymbolIcon::paint(painter, symbol_, QRectF(padding, middle - symbolSize / 2.0, symbolSize, symbolSize),
                      GlassPalette::primaryText());
    painter.setPen(GlassPalette::primaryText());
    painter.setFont(font());
    const qreal textLeft = padding + symbolSize + symbolGap;
    const QRectF textRect(textLeft, 0, bounds.width() - textLeft - padding, bounds.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));
    strokeInnerContour(painter, bounds, radius, GlassPalette::goldOrange(), GlassPalette::contourWidth);
    FocusRing::paint(painter, *this, bounds, radius);
}

} // namespace loomia
