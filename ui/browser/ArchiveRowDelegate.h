#pragma once

#include <QStyledItemDelegate>

namespace loomia {

// Paints the browser's rows: the name cell as the entry's icon and name
// and, for a folder, the chevron button; the size and date cells in the
// secondary style.  It also tells which part of a name cell a point hits,
// so the table can start drags and open folders without a widget per row.
class ArchiveRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { none, label, chevron };

    static constexpr int iconSize = 20;
    static constexpr int iconGap = 7;
    static constexpr int chevronWidth = 28;
    static constexpr int cellHeight = 24;
    static constexpr int leading = 6;

    explicit ArchiveRowDelegate(QObject* parent = nullptr);

    static QRect chevronRect(const QRect& cell);
    // The label's part of the cell (icon and name), left of the chevron.
    static QRect labelRect(const QRect& cell, bool directory);
    static Hit hit(const QRect& cell, bool directory, const QPoint& point);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace loomia
