#pragma once

#include "ui/components/ActionRowsView.h"

#include <QIcon>

namespace loomia {

class FileRowsModel;

// Paints a chosen input's row: 9 points of padding, the file manager's icon
// at 24 x 24, the name on one line shortened in the middle, and the remove
// button (the filled x-in-a-circle) at the trailing edge, faded while busy.
class FileRowDelegate final : public ActionRowDelegate {
    Q_OBJECT
public:
    static constexpr int padding = 9;
    static constexpr int iconSize = 24;
    static constexpr int spacing = 6;
    static constexpr int removeIconSize = 16;

    explicit FileRowDelegate(const FileRowsModel& rows, QObject* parent = nullptr);

    int rowHeight(int row, int width) const override;
    bool uniformRows() const override { return true; }
    std::optional<QRect> actionRect(const QModelIndex& index, const QRect& row) const override;
    bool actionEnabled(const QModelIndex& index) const override;
    QString toolTip(const QModelIndex& index, const QRect& row, const QPoint& point) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Where the name lies in a row that fills `row`, and the name as it
    // shows there: shortened in the middle when it is too long.
    QRect nameRect(const QRect& row) const;
    QString shownName(const QModelIndex& index, const QRect& row) const;

private:
    // The remove button's size, as the style makes a tool button around the icon.
    QSize removeSize() const;

    const FileRowsModel& rows_;
    QIcon removeIcon_;
};

} // namespace loomia
