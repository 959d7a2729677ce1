#pragma once

#include <QListView>
#include <QStyledItemDelegate>

#include <optional>
#include <utility>
#include <vector>

class QScrollArea;

namespace loomia {

// Paints the rows of an ActionRowsView: each row may carry one button (a
// remove button, a reveal button) that the delegate paints and places.
class ActionRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height of row `row` at `width`, with the gap under it that
    // separates it from the next row.  (By number: the view adds up
    // thousands of them.)
    virtual int rowHeight(int row, int width) const = 0;
    // The gap under every row; the view leaves out the last one's.
    virtual int rowGap() const { return 0; }
    // All rows as high as the first (the view then measures one).
    virtual bool uniformRows() const { return false; }
    // Where the row's button lies when the row fills `row`; none without one.
    virtual std::optional<QRect> actionRect(const QModelIndex& index, const QRect& row) const = 0;
    // Whether the row has a button that can be pressed now.
    virtual bool actionEnabled(const QModelIndex& index) const = 0;
    // The help text at `point` of a row that fills `row`; empty for none.
    virtual QString toolTip(const QModelIndex& index, const QRect& row, const QPoint& point) const = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// A list whose rows a delegate paints, each with at most one button, for
// lists of thousands of rows: nothing is made per row, a change repaints
// its row, and painting costs what the visible rows cost.  The list is as
// tall as its rows at the width it gets, up to its height limit, and lies
// in a scrolling page; beyond the limit it scrolls itself.  The keyboard's
// button is scrolled into view, in the list and in the page.  Tab and
// Shift+Tab step through the buttons in reading order and then leave the
// list; Space and Return press the focused one, and so do Delete and
// Backspace where the buttons remove their rows.
class ActionRowsView final : public QListView {
    Q_OBJECT
public:
    explicit ActionRowsView(ActionRowDelegate* delegate, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    void setDeleteKeysPress(bool press) { deleteKeysPress_ = press; }
    // A list whose rows need more than `height` is that high and scrolls
    // them itself; 0 (the default) lets it grow with its rows.
    void setHeightLimit(int height);
    // Whether the rows need more than the height limit, so the list scrolls.
    bool scrollsItself() const;

    // The row whose button is under the mouse, pressed, or has the keyboard;
    // -1 for none.  The delegate paints those states.
    int hoveredAction() const { return hovered_; }
    int pressedAction() const { return pressed_; }
    int focusedAction() const;

    // Rows' heights may have changed (a row got a button or a message, the
    // language changed): lays the rows out again.
    void reshape();
    // Which buttons can be pressed changed (the list became busy): repaints,
    // and hands the keyboard on when its button can no longer be pressed.
    void actionsChanged();

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // No rows are where a hidden list would show them, so screen readers
    // never hear of them as showing.
    QRect visualRect(const QModelIndex& index) const override;

Q_SIGNALS:
    void actionTriggered(int row);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    ActionRowDelegate& delegate() const { return *delegate_; }
    // The row whose enabled button lies under `point` (viewport coordinates).
    int actionAt(const QPoint& point) const;
    bool hasEnabledAction(int row) const;
    // The next row after `row` (or before it) with a button that can be
    // pressed; -1 when there is none.
    int nextAction(int row, bool forward) const;
    void setHovered(int row);
    void updateRow(int row);
    void rowsChanged();
    // Keeps the keyboard's row across a reset (a removed row gives its place
    // to the next one).
    void rememberCurrent();
    void restoreCurrent();
    QScrollArea* page() const;
    // The rows' whole height at `width`, without the limit.
    int rowsHeight(int width) const;
    void showScrollBarWhenScrolling();

    ActionRowDelegate* delegate_;
    bool deleteKeysPress_ = false;
    int heightLimit_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
    int currentBeforeReset_ = -1;
    // The keyboard's row while the list does not have the keyboard: the
    // current row is cleared then, so no row reports itself focused.
    int currentWhileAway_ = -1;
    // Rows changed height while the list was hidden: measured when shown.
    bool reshapeWhenShown_ = false;
    // The rows' heights last computed, by width: layouts ask for a few
    // widths in turn.
    mutable std::vector<std::pair<int, int>> heightsFor_;
};

} // namespace loomia
