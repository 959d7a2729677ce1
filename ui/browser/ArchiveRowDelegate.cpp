/*
 * Lays out and paints a browser row's cells. The static rect helpers fix where the icon, name and
 * chevron sit in a name cell, and both paint and hit use them, so what is drawn and what a click
 * reaches stay the same. A selected row gets one rounded band, drawn piece by piece across its
 * cells.
 */
#include "ui/browser/ArchiveRowDelegate.h"

#include "ui/browser/ArchiveRowsModel.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"
#include "ui/style/TextStyles.h"

#include <QPainter>
#include <QPainterPath>

namespace loomia {

ArchiveRowDelegate::ArchiveRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The chevron sits flush with the cell's right edge in a cellHeight strip around the cell's
// middle; a cell spanning x 0..199 gives x 172..199 for chevronWidth 28.
QRect ArchiveRowDelegate::chevronRect(const QRect& cell) {
    return {cell.right() + 1 - chevronWidth, cell.center().y() - cellHeight / 2 + 1, chevronWidth,
            cellHeight};
}

// Starts leading in from the left; a folder's label stops iconGap short of the chevron, so with
// the 0..199 cell above it runs from x 6 to 165.
QRect ArchiveRowDelegate::labelRect(const QRect& cell, bool directory) {
    QRect label(cell.left() + leading, cell.center().y() - cellHeight / 2 + 1, cell.width() - leading,
                cellHeight);
    if (directory) {
        label.setRight(chevronRect(cell).left() - iconGap);
    }
    return label;
}

// A point above or below the cellHeight strip, or in the gap before a folder's chevron, hits
// nothing.
ArchiveRowDelegate::Hit ArchiveRowDelegate::hit(const QRect& cell, bool directory, const QPoint& point) {
    if (directory && chevronRect(cell).contains(point)) {
        return Hit::chevron;
    }
    return labelRect(cell, directory).contains(point) ? Hit::label : Hit::none;
}

void ArchiveRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    if (selected) {
        // One rounded highlight across the row: the first and last cells
        // carry the rounded ends.
        const int columns = index.model()->columnCount();
        QRectF band = QRectF(option.rect).adjusted(0, 1, 0, -1);
        const qreal radius = 6;
        // Inner cells widen the band by the radius past each shared edge and clip it back to the
        // cell, so only the row's first and last cells show rounded corners.
        if (index.column() != 0) {
            band.setLeft(band.left() - radius);
        }
        if (index.column() != columns - 1) {
            band.setRight(band.right() + radius);
        }
        painter->setClipRect(option.rect);
        QColor fill = GlassPalette::goldOrange();
        // Alpha 0.42 when the window is active, 0.26 otherwise.
        fill.setAlphaF(option.state.testFlag(QStyle::State_Active) ? 0.42f : 0.26f);
        painter->fillPath(continuousRoundedRect(band, radius), fill);
        painter->setClipping(false);
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.column() == ArchiveRowsModel::nameColumn) {
        const bool directory = index.data(ArchiveRowsModel::directoryRole).toBool();
        const QRect label = labelRect(option.rect, directory);
        // The icon is iconSize square at the label's left, centred on the label's middle with the
        // same one-pixel shift.
        const QRect iconArea(label.left(), label.center().y() - iconSize / 2 + 1, iconSize, iconSize);
        const auto icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        icon.paint(painter, iconArea, Qt::AlignCenter);
        const QRect textArea = label.adjusted(iconSize + iconGap, 0, 0, 0);
        painter->setFont(textFont(TextStyle::body));
        painter->setPen(GlassPalette::primaryText());
        // Names elide in the middle so both ends of a long name stay visible.
        painter->drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(text, Qt::ElideMiddle, textArea.width()));
        if (directory) {
            const QRect chevron = chevronRect(option.rect);
            SymbolIcon::paint(*painter, QStringLiteral("chevron.right"),
                              QRectF(chevron.center().x() - 6, chevron.center().y() - 6, 12, 12),
                              selected ? GlassPalette::primaryText() : GlassPalette::secondaryText());
        }
    } else {
        painter->setFont(textFont(TextStyle::callout));
        painter->setPen(selected ? GlassPalette::primaryText() : GlassPalette::secondaryText());
        // Size and date texts get a 6-pixel inset on the left and 2 on the right and are cut at
        // their end.
        const QRect area = option.rect.adjusted(6, 0, -2, 0);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize ArchiveRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Height is cellHeight plus 4, a little room around the painted strip; width comes from the
    // base delegate.
    return {QStyledItemDelegate::sizeHint(option, index).width(), cellHeight + 4};
}

} // namespace loomia
