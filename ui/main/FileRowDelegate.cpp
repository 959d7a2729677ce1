/*
 * Paints one row of the file list: the file's icon at the leading edge, its name shortened in the
 * middle, and a remove button drawn as a flat tool button at the trailing edge. Painting, hit
 * testing and tool tips all take their geometry from `padding`, `iconSize`, `spacing` and
 * `removeSize()`, so the places the view clicks and hovers match what is drawn. The button's
 * enabled state comes from `rows_.removable()`. Its pressed, hovered and focused looks come from
 * the `ActionRowsView` that shows the rows, when there is one.
 */
#include "ui/main/FileRowDelegate.h"

#include "ui/main/FileRowsModel.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"
#include "ui/style/TextStyles.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace loomia {

FileRowDelegate::FileRowDelegate(const FileRowsModel& rows, QObject* parent)
    : ActionRowDelegate(parent), rows_(rows),
      removeIcon_(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), GlassPalette::secondaryText())) {}

QSize FileRowDelegate::removeSize() const {
    // Measured once: every row's button is the same.
    static const QSize size = [] {
        // The option mirrors the one `paint` builds for the button, so the measured size fits the
        // drawn button.
        QStyleOptionToolButton option;
        option.iconSize = QSize(removeIconSize, removeIconSize);
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        option.state = QStyle::State_AutoRaise;
        return QApplication::style()->sizeFromContents(QStyle::CT_ToolButton, &option, option.iconSize);
    }();
    return size;
}

int FileRowDelegate::rowHeight(int, int) const {
    const int text = QFontMetrics(textFont(TextStyle::body)).height();
    // The tallest of icon, text line and button, with padding above and below. For example, a
    // 17-pixel text line and a 22-pixel button give 9 + 24 + 9 = 42. `uniformRows()` lets the view
    // use this one height for every row.
    return padding + std::max({iconSize, text, removeSize().height()}) + padding;
}

// Always returns a rect, which is why callers dereference it without checking. The button sits
// `padding` in from the trailing edge and `padding` below the top: in a row at x 0 that is 300
// wide, a 22-wide button starts at 300 − 9 − 22 = 269.
std::optional<QRect> FileRowDelegate::actionRect(const QModelIndex&, const QRect& row) const {
    const QSize size = removeSize();
    return QRect(row.left() + row.width() - padding - size.width(), row.top() + padding, size.width(),
                 size.height());
}

QRect FileRowDelegate::nameRect(const QRect& row) const {
    // The name starts after the icon: 9 + 24 + 6 = 39. It leaves room for the button: 6 + button
    // width + 9. With a 300-wide row and a 22-wide button, that is 300 − 39 − 37 = 224. Very
    // narrow rows clamp to 0.
    const int left = padding + iconSize + spacing;
    const int right = spacing + removeSize().width() + padding;
    return {row.left() + left, row.top() + padding, std::max(0, row.width() - left - right),
            row.height() - 2 * padding};
}

QString FileRowDelegate::shownName(const QModelIndex& index, const QRect& row) const {
    // Uses the same font and width as `paint`, so `toolTip` compares against exactly the text that
    // is drawn.
    return QFontMetrics(textFont(TextStyle::body))
        .elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameRect(row).width());
}

bool FileRowDelegate::actionEnabled(const QModelIndex&) const {
    return rows_.removable();
}

QString FileRowDelegate::toolTip(const QModelIndex& index, const QRect& row, const QPoint& point) const {
    // The button's tip is given even while removal is disabled.
    if (actionRect(index, row)->contains(point)) {
        return rows_.removeText();
    }
    // The whole name where the row shows it shortened.
    const QString name = index.data(Qt::DisplayRole).toString();
    // Empty outside the name, or when the name fits unshortened.
    return nameRect(row).contains(point) && shownName(index, row) != name ? name : QString();
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // Saved and restored because the font and antialiasing set below would otherwise leak into the
    // next row's painting.
    painter->save();
    const QRect& row = option.rect;
    const auto* view = qobject_cast<const ActionRowsView*>(option.widget);
    // The icon pixmap is rendered at the screen's pixel ratio so it stays sharp on high-density
    // displays.
    const qreal scale = option.widget ? option.widget->devicePixelRatioF() : 1.0;

    const QRect iconRect(row.left() + padding, row.top() + padding, iconSize, iconSize);
    painter->drawPixmap(iconRect, rows_.icon(index.row()).pixmap(QSize(iconSize, iconSize), scale));

    painter->setFont(textFont(TextStyle::body));
    QPalette palette = option.palette;
    // Text drawn with `enabled` = true in the primary text colour, whatever the row's state.
    palette.setColor(QPalette::WindowText, GlassPalette::primaryText());
    QApplication::style()->drawItemText(painter, nameRect(row), Qt::AlignLeft | Qt::AlignVCenter, palette,
                                        true, shownName(index, row), QPalette::WindowText);

    // The remove button, drawn as the style draws a flat tool button.
    const bool enabled = actionEnabled(index);
    QStyleOptionToolButton button;
    button.rect = *actionRect(index, row);
    button.palette = option.palette;
    button.font = option.font;
    button.direction = option.direction;
    button.fontMetrics = option.fontMetrics;
    button.iconSize = QSize(removeIconSize, removeIconSize);
    button.icon = removeIcon_;
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.subControls = QStyle::SC_ToolButton;
    // Carrying over `State_Active` lets the style draw the inactive-window look.
    button.state = QStyle::State_AutoRaise | (option.state & QStyle::State_Active);
    const bool pressed = view && view->pressedAction() == index.row();
    button.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    // Without `State_Enabled` the style draws the button faded. Hover is only shown on an enabled
    // button.
    if (enabled) {
        button.state |= QStyle::State_Enabled;
        if (view && view->hoveredAction() == index.row()) {
            button.state |= QStyle::State_MouseOver;
        }
    }
    QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &button, painter, option.widget);
    if (view && view->focusedAction() == index.row()) {
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF ring = button.rect;
        // A pill-shaped ring: its radius is half the button's height.
        FocusRing::paint(*painter, ring, ring.height() / 2);
    }
    painter->restore();
}

} // namespace loomia
