#pragma once

#include "ui/components/ActionRowsView.h"

#include <QHash>

#include <memory>

class QLabel;

namespace loomia {

class QueueRowsModel;

// Paints the queue card's rows, 10 points apart.  A waiting file: its
// number, its name shortened in the middle and "Wartet" in the secondary
// style.  A queued archive: number, name and state on one line; under it,
// 3 points apart, its message in orange (three lines at most) and the
// button that shows its output in the file manager.
class QueueRowDelegate final : public ActionRowDelegate {
    Q_OBJECT
public:
    static constexpr int gap = 10;
    static constexpr int lineSpacing = 8;
    static constexpr int blockSpacing = 3;
    static constexpr int messageLines = 3;

    explicit QueueRowDelegate(const QueueRowsModel& rows, QObject* parent = nullptr);
    ~QueueRowDelegate() override;

    int rowHeight(int row, int width) const override;
    int rowGap() const override { return gap; }
    bool uniformRows() const override;
    std::optional<QRect> actionRect(const QModelIndex& index, const QRect& row) const override;
    bool actionEnabled(const QModelIndex& index) const override;
    QString toolTip(const QModelIndex& index, const QRect& row, const QPoint& point) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Where the message lies in a row that fills `row`; none without one.
    std::optional<QRect> messageRect(const QModelIndex& index, const QRect& row) const;

private:
    struct Line {
        QRect number;
        QRect name;
        QRect state;
    };
    Line line(const QModelIndex& index, const QRect& row) const;
    // The message's height at `width`, as a wrapped caption of at most
    // three lines.
    int messageHeight(const QString& text, int width) const;

    const QueueRowsModel& rows_;
    // The first line's height and the reveal button's, the same in every row.
    const int lineHeight_;
    const int buttonHeight_;
    // Measures messages as the card's wrapped captions lay them out.
    std::unique_ptr<QLabel> measure_;
    mutable QHash<QString, QHash<int, int>> messageHeights_;
};

} // namespace loomia
