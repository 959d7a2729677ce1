#include "ui/components/CompatibleGlassButton.h"

#include "ui/components/ReturnPress.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/GlassSurface.h"
#include "ui/style/TextStyles.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace loomia {

namespace {

constexpr int sidePadding = 14;

int heightOf(CompatibleGlassButton::ControlSize size) {
    switch (size) {
    case CompatibleGlassButton::ControlSize::small:
        return 22;
    case CompatibleGlassButton::ControlSize::regular:
        return 28;
    case CompatibleGlassButton::ControlSize::large:
        return 32;
    }
    return 28;
}
constexpr int iconGap = 6;
constexpr qreal disabledOpacity = 0.45;

} // namespace

CompatibleGlassButton::CompatibleGlassButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(text, parent), prominent_(prominent) {
    setFont(textFont(13, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setIconSize(QSize(15, 15));
    pressWithReturn(*this);
}

void CompatibleGlassButton::setControlSize(ControlSize size) {
    size_ = size;
    setFont(textFont(size == ControlSize::small ? 11 : 13, QFont::Medium));
    updateGeometry();
}

void CompatibleGlassButton::setProminent(bool prominent) {
    prominent_ = prominent;
    update();
}

QSize CompatibleGlassButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int padding = size_ == ControlSize::small ? sidePadding - 4 : sidePadding;
    int width = metrics.horizontalAdvance(text()) + 2 * padding;
    if (!icon().isNull()) {
        width += iconSize().width() + (text().isEmpty() ? 0 : iconGap);
    }
    const int height = heightOf(size_);
    return {std::max(width, height), height};
}

QSize CompatibleGlassButton::minimumSizeHint() const {
    return sizeHint();
}

void CompatibleGlassButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void CompatibleGlassButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void CompatibleGlassButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(disabledOpacity);
    }
    const QRectF bounds = rect();
    const QPainterPath shape = capsule(bounds);
    const bool pressed = isDown();

    QColor text = GlassPalette::primaryText();
    if (prominent_) {
        QColor fill = GlassPalette::goldOrange();
        if (pressed) {
            fill = fill.darker(115);
        } else if (hovered_ && isEnabled()) {
            fill = fill.lighter(108);
        }
        painter.fillPath(shape, fill);
        text = GlassPalette::inkOnGold();
    } else {
        CompatibleGlassSurface::paint(painter, shape,
                                      pressed                   ? QColor::fromRgbF(1, 1, 1, 0.14f)
                                      : hovered_ && isEnabled() ? QColor::fromRgbF(1, 1, 1, 0.08f)
                                                                : QColor::fromRgbF(1, 1, 1, 0.04f));
        strokeInnerContour(painter, bounds, bounds.height() / 2, QColor::fromRgbF(1, 1, 1, 0.22f), 1);
    }
    FocusRing::paint(painter, *this, bounds, bounds.height() / 2);

    // Icon and title, centred together.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(this->text());
    const bool hasIcon = !icon().isNull();
    const int iconWidth = hasIcon ? iconSize().width() : 0;
    const int gap = hasIcon && textWidth > 0 ? iconGap : 0;
    qreal x = std::max(qreal(sidePadding) / 2, (bounds.width() - (iconWidth + gap + textWidth)) / 2);
    if (hasIcon) {
        const QRect iconRect(qRound(x), (this->height() - iconSize().height()) / 2, iconSize().width(),
                             iconSize().height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += iconWidth + gap;
    }
    painter.setPen(text);
    painter.setFont(font());
    const qreal available = bounds.width() - x - sidePadding / 2.0;
    painter.drawText(QRectF(x, 0, available, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(this->text(), Qt::ElideRight, qRound(available)));
}

} // namespace loomia
