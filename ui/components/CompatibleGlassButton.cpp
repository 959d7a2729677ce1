/*
 * Sizes and paints the glass push button through static functions that take a Face, a snapshot of
 * what a button shows, so a widget and a list row that paints a button without a widget share one
 * code path. The widget builds its Face from its own state on each size query and each paint.
 * Hover comes from enter and leave events, since the static painter cannot ask a widget.
 */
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

// The horizontal padding on each side of the title; small buttons use 4 less, and painting keeps
// half of it as the least margin.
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
    // Reached only for values outside the three named ones, which fall back to the regular height.
    return 28;
}
constexpr int iconGap = 6;
constexpr qreal disabledOpacity = 0.45;

} // namespace

CompatibleGlassButton::CompatibleGlassButton(const QString& text, bool prominent, QWidget* parent)
    : QPushButton(text, parent), prominent_(prominent) {
    setFont(font(ControlSize::regular));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setIconSize(QSize(15, 15));
    pressWithReturn(*this);
}

QFont CompatibleGlassButton::font(ControlSize size) {
    // Small buttons get 11, regular and large 13, both at medium weight.
    return textFont(size == ControlSize::small ? 11 : 13, QFont::Medium);
}

void CompatibleGlassButton::setControlSize(ControlSize size) {
    size_ = size;
    setFont(font(size));
    // Font and height both feed the size hint, so the layout is told to measure again.
    updateGeometry();
}

void CompatibleGlassButton::setProminent(bool prominent) {
    prominent_ = prominent;
    update();
}

CompatibleGlassButton::Face CompatibleGlassButton::face() const {
    return Face{.text = text(),
                .font = QPushButton::font(),
                .icon = icon(),
                .iconSize = iconSize(),
                .size = size_,
                .prominent = prominent_,
                .enabled = isEnabled(),
                .hovered = hovered_,
                .pressed = isDown(),
                .focused = hasFocus()};
}

QSize CompatibleGlassButton::sizeHint(const Face& face) {
    const QFontMetrics metrics(face.font);
    const int padding = face.size == ControlSize::small ? sidePadding - 4 : sidePadding;
    int width = metrics.horizontalAdvance(face.text) + 2 * padding;
    if (!face.icon.isNull()) {
        width += face.iconSize.width() + (face.text.isEmpty() ? 0 : iconGap);
    }
    const int height = heightOf(face.size);
    // The width never drops below the height: an empty regular button measures 28 by 28, and a
    // regular one with a 60-wide title and a 15-wide icon measures 60 + 28 + 15 + 6 = 109 by 28.
    return {std::max(width, height), height};
}

QSize CompatibleGlassButton::sizeHint() const {
    return sizeHint(face());
}

QSize CompatibleGlassButton::minimumSizeHint() const {
    // Layouts are asked not to shrink the button below its full title.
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
    paint(painter, rect(), face());
}

void CompatibleGlassButton::paint(QPainter& painter, const QRectF& bounds, const Face& face) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!face.enabled) {
        // Multiplies the painter's current opacity, so a disabled button painted with an already
        // faded painter fades further.
        painter.setOpacity(painter.opacity() * disabledOpacity);
    }
    const QPainterPath shape = capsule(bounds);
    // Hover shows only on an enabled button; pressed is taken as given and wins over hover.
    const bool hovered = face.hovered && face.enabled;

    QColor text = GlassPalette::primaryText();
    if (face.prominent) {
        QColor fill = GlassPalette::goldOrange();
        if (face.pressed) {
            fill = fill.darker(115);
        } else if (hovered) {
            fill = fill.lighter(108);
        }
        painter.fillPath(shape, fill);
        text = GlassPalette::inkOnGold();
    } else {
        CompatibleGlassSurface::paint(painter, shape,
                                      face.pressed ? QColor::fromRgbF(1, 1, 1, 0.14f)
                                      : hovered    ? QColor::fromRgbF(1, 1, 1, 0.08f)
                                                   : QColor::fromRgbF(1, 1, 1, 0.04f));
        strokeInnerContour(painter, bounds, bounds.height() / 2, QColor::fromRgbF(1, 1, 1, 0.22f), 1);
    }
    if (face.focused) {
        FocusRing::paint(painter, bounds, bounds.height() / 2);
    }

    // Icon and title, centred together.
    const QFontMetrics metrics(face.font);
    const int textWidth = metrics.horizontalAdvance(face.text);
    const bool hasIcon = !face.icon.isNull();
    const int iconWidth = hasIcon ? face.iconSize.width() : 0;
    const int gap = hasIcon && textWidth > 0 ? iconGap : 0;
    // The icon and title are centred as a group but start at least half the side padding in: a
    // 90-wide title in an 80-wide button gives (80 - 90) / 2 = -5, so it starts 7 in.
    qreal x =
        bounds.x() + std::max(qreal(sidePadding) / 2, (bounds.width() - (iconWidth + gap + textWidth)) / 2);
    if (hasIcon) {
        const QRect iconRect(qRound(x),
                             qRound(bounds.y()) + (qRound(bounds.height()) - face.iconSize.height()) / 2,
                             face.iconSize.width(), face.iconSize.height());
        face.icon.paint(&painter, iconRect, Qt::AlignCenter, face.enabled ? QIcon::Normal : QIcon::Disabled);
        x += iconWidth + gap;
    }
    painter.setPen(text);
    painter.setFont(face.font);
    // In that 80-wide button the title gets 80 - 7 - 7 = 66 and is cut with an ellipsis to fit.
    const qreal available = bounds.right() - x - sidePadding / 2.0;
    painter.drawText(QRectF(x, bounds.y(), available, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(face.text, Qt::ElideRight, qRound(available)));
    painter.restore();
}

} // namespace loomia
