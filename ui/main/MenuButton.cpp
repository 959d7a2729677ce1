#include "ui/main/MenuButton.h"

#include "ui/components/ReturnPress.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

namespace loomia {

namespace {

constexpr qreal radius = 7;
constexpr int symbolSize = 18;

} // namespace

MenuButton::MenuButton(QWidget* parent) : QToolButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIcon(SymbolIcon::icon(QStringLiteral("menubar.rectangle"), GlassPalette::primaryText()));
    setIconSize(QSize(symbolSize, symbolSize));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    pressWithReturn(*this);
}

void MenuButton::setMenu(QMenu* menu) {
    QToolButton::setMenu(menu);
    if (menu) {
        // A menu closed with Escape, the pointer gone meanwhile, leaves no
        // leave event behind: the ground is drawn again without it.
        connect(menu, &QMenu::aboutToHide, this, qOverload<>(&QWidget::update), Qt::UniqueConnection);
    }
}

bool MenuButton::hovered() const {
    // Asked of the pointer itself, not of the last enter or leave event.
    return isEnabled() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const bool open = isDown() || (menu() && menu()->isVisible());
    if (open || hovered()) {
        painter.fillPath(continuousRoundedRect(bounds, radius),
                         QColor::fromRgbF(1, 1, 1, open ? 0.22f : 0.12f));
    }
    const QPixmap symbol = icon().pixmap(iconSize(), devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    FocusRing::paint(painter, *this, bounds, radius);
}

} // namespace loomia
