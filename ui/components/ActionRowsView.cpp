/*
 * A list view whose rows each carry one button drawn by an ActionRowDelegate, which supplies row
 * heights, the button rectangle, the enabled state and tool tips. Nothing is ever selected; a
 * click on an enabled button or keyboard activation emits actionTriggered with the row. Presses
 * elsewhere, wheel turns it cannot use and keys it does not handle are ignored so they reach the
 * widgets behind. It sizes itself by height for width with a small per-width cache, lays out only
 * while visible, and uses the current index as keyboard focus among enabled buttons.
 */
#include "ui/components/ActionRowsView.h"

#include "ui/style/ScrollBars.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolTip>

namespace loomia {

QSize ActionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The row's height comes from the delegate at the width the view offers, so wrapped rows grow
    // in narrower views.
    return {option.rect.width(), rowHeight(index.row(), option.rect.width())};
}

bool ActionRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = toolTip(index, option.rect, event->pos());
    // An empty text hides any shown tip and ignores the event; either way the event counts as
    // handled, so the base delegate adds no tip of its own.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // Passing the row's rectangle keeps the tip up only while the pointer stays in that row.
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    }
    return true;
}

ActionRowsView::ActionRowsView(ActionRowDelegate* delegate, QWidget* parent)
    : QListView(parent), delegate_(delegate) {
    // The view becomes the delegate's parent and so deletes it along with itself.
    delegate_->setParent(this);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    // Only the keyboard gives it focus: a click presses a button or lands
    // on the card behind, as on a row of labels and buttons.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    useOverlayScrollBars(*this);
    // A fixed vertical policy with height for width makes the layout give exactly heightForWidth
    // at the width it chooses.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ActionRowsView::setModel(QAbstractItemModel* model) {
    QListView::setModel(model);
    // The current row is remembered before a reset and restored after it, once rowsChanged has
    // cleared the stale heights.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &ActionRowsView::rememberCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        rowsChanged();
        restoreCurrent();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, &ActionRowsView::rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ActionRowsView::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ActionRowsView::rowsChanged);
    rowsChanged();
}

int ActionRowsView::focusedAction() const {
    // -1 unless the list has the keyboard and a current row.
    return hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
}

void ActionRowsView::setHeightLimit(int height) {
    // Negative limits become 0, which heightForWidth and scrollsItself treat as no limit at all.
    heightLimit_ = std::max(0, height);
    reshape();
}

void ActionRowsView::showScrollBarWhenScrolling() {
    // The last row's gap lies below the list: a list that holds all its
    // rows shows no scroll bar for it.
    setVerticalScrollBarPolicy(scrollsItself() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool ActionRowsView::scrollsItself() const {
    return heightLimit_ > 0 && rowsHeight(width()) > heightLimit_;
}

void ActionRowsView::reshape() {
    // Cached heights are dropped first, since the delegate's row heights may have changed.
    heightsFor_.clear();
    showScrollBarWhenScrolling();
    updateGeometry();
    if (!isVisible()) {
        // Laid out when shown, at the width it gets then: a queue that runs
        // while its window is hidden changes rows thousands of times.
        reshapeWhenShown_ = true;
        return;
    }
    reshapeWhenShown_ = false;
    doItemsLayout();
    viewport()->update();
}

void ActionRowsView::actionsChanged() {
    viewport()->update();
    if (hasFocus() && !hasEnabledAction(currentIndex().row())) {
        // When the button holding the keyboard turns disabled, focus moves to the next enabled
        // button, or out of the list if there is none.
        focusNextPrevChild(true);
    }
}

void ActionRowsView::rowsChanged() {
    // uniformRows is read again on every row change, so the flag follows the delegate's answer for
    // the current rows.
    setUniformItemSizes(delegate().uniformRows());
    const int rows = model() ? model()->rowCount() : 0;
    // Hover and press marks beyond the new end are dropped, so no later repaint or release points
    // at a missing row.
    if (hovered_ >= rows) {
        hovered_ = -1;
    }
    if (pressed_ >= rows) {
        pressed_ = -1;
    }
    heightsFor_.clear();
    showScrollBarWhenScrolling();
    updateGeometry();
}

void ActionRowsView::rememberCurrent() {
    currentBeforeReset_ = hasFocus() && currentIndex().isValid() ? currentIndex().row() : -1;
}

void ActionRowsView::restoreCurrent() {
    const int rows = model()->rowCount();
    if (currentBeforeReset_ < 0 || rows == 0) {
        return;
    }
    // The row is clamped to the new end: focus on row 4 of 5, with 3 rows after the reset, goes to
    // row 2; if that is disabled, later rows are tried first, then earlier ones.
    int row = std::min(currentBeforeReset_, rows - 1);
    if (!hasEnabledAction(row)) {
        row = nextAction(row, true) >= 0 ? nextAction(row, true) : nextAction(row, false);
    }
    if (row >= 0) {
        setCurrentIndex(model()->index(row, 0));
    }
}

bool ActionRowsView::hasHeightForWidth() const {
    return true;
}

int ActionRowsView::heightForWidth(int width) const {
    const int rows = rowsHeight(width);
    // With a limit the list is at most that high and scrolls the rest; without one it takes its
    // full height.
    return heightLimit_ > 0 ? std::min(rows, heightLimit_) : rows;
}

int ActionRowsView::rowsHeight(int width) const {
    // Up to three widths are remembered, and the oldest is dropped when a fourth is measured.
    for (const auto& [known, height] : heightsFor_) {
        if (known == width) {
            return height;
        }
    }
    const int rows = model() ? model()->rowCount() : 0;
    int height = 0;
    if (rows > 0) {
        const ActionRowDelegate& rowDelegate = delegate();
        if (rowDelegate.uniformRows()) {
            // Uniform rows measure only row 0 and multiply.
            height = rows * rowDelegate.rowHeight(0, width);
        } else {
            for (int row = 0; row < rows; ++row) {
                height += rowDelegate.rowHeight(row, width);
            }
        }
        // Each row's height includes its trailing gap, and the last gap is taken off once: 4
        // uniform rows of 40 with a gap of 8 give 152.
        height -= rowDelegate.rowGap();
    }
    if (heightsFor_.size() >= 3) {
        heightsFor_.erase(heightsFor_.begin());
    }
    heightsFor_.emplace_back(width, height);
    return height;
}

QSize ActionRowsView::sizeHint() const {
    // 400 stands in before the view has any width, so the first hint is not zero wide.
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

QSize ActionRowsView::minimumSizeHint() const {
    // Any width is accepted, but never less height than the hint.
    return {0, sizeHint().height()};
}

void ActionRowsView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    // Its own viewport scrolls only when its rows exceed the limit.
    if (scrollsItself()) {
        QListView::scrollTo(index, hint);
    }
    // The page around the list shows the row whose button has the keyboard.
    QScrollArea* area = page();
    if (!hasFocus() || !area) {
        return;
    }
    const QRect row = visualRect(index).intersected(viewport()->rect());
    if (row.isEmpty()) {
        return;
    }
    const QPoint centre = viewport()->mapTo(area->widget(), row.center());
    // A vertical margin of half the row plus 16 keeps the whole row and 16 pixels around it
    // visible: a 40-high row gets 36 on each side of its centre.
    area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 16);
}

QRect ActionRowsView::visualRect(const QModelIndex& index) const {
    // While hidden every row has an empty rectangle, so scrollTo, repaints and hit tests do
    // nothing before the first layout.
    return isVisible() ? QListView::visualRect(index) : QRect();
}

QScrollArea* ActionRowsView::page() const {
    // The nearest scroll area up the parent chain that already has a content widget.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor); area && area->widget()) {
            return area;
        }
    }
    return nullptr;
}

void ActionRowsView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    // Repaints the changed rows only.  (The list view would lay out every row
    // again; a row whose height changes asks for that through reshape().)
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

bool ActionRowsView::hasEnabledAction(int row) const {
    return row >= 0 && model() && row < model()->rowCount() &&
           delegate().actionEnabled(model()->index(row, 0));
}

int ActionRowsView::nextAction(int row, bool forward) const {
    const int rows = model() ? model()->rowCount() : 0;
    // The search starts next to row, never at it, so nextAction(-1, true) finds the first enabled
    // row and nextAction(rowCount, false) the last; -1 when there is none.
    for (int candidate = forward ? row + 1 : row - 1; candidate >= 0 && candidate < rows;
         candidate += forward ? 1 : -1) {
        if (hasEnabledAction(candidate)) {
            return candidate;
        }
    }
    return -1;
}

bool ActionRowsView::focusNextPrevChild(bool next) {
    if (hasFocus() && currentIndex().isValid()) {
        // Tab moves between enabled buttons inside the list and leaves the list only past the
        // first or the last.
        if (const int row = nextAction(currentIndex().row(), next); row >= 0) {
            setCurrentIndex(model()->index(row, 0));
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

void ActionRowsView::focusInEvent(QFocusEvent* event) {
    const int rows = model() ? model()->rowCount() : 0;
    // The row kept at focus out is used once and then forgotten.
    const int kept = std::exchange(currentWhileAway_, -1);
    int row = -1;
    if (event->reason() == Qt::BacktabFocusReason) {
        // Backtab enters at the last enabled button and Tab at the first; other reasons, such as
        // window activation, return to the kept row if it is still enabled.
        row = nextAction(rows, false);
    } else if (event->reason() == Qt::TabFocusReason || !hasEnabledAction(kept)) {
        row = nextAction(-1, true);
    } else {
        row = kept;
    }
    if (row >= 0) {
        setCurrentIndex(model()->index(row, 0));
    }
    QListView::focusInEvent(event);
    if (row < 0) {
        // No button to take the keyboard (all of them are disabled): pass it on.
        QWidget::focusNextPrevChild(event->reason() != Qt::BacktabFocusReason);
    }
}

void ActionRowsView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // Screen readers call the current row focused, with or without the
    // keyboard in the list: it is kept aside until the keyboard comes back.
    currentWhileAway_ = currentIndex().isValid() ? currentIndex().row() : -1;
    if (selectionModel()) {
        selectionModel()->clearCurrentIndex();
    }
}

void ActionRowsView::keyPressEvent(QKeyEvent* event) {
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // Only the keypad modifier is allowed, so Shift+Space or Ctrl+Return reach the page.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const auto moveTo = [&](int row) {
        if (row >= 0) {
            setCurrentIndex(model()->index(row, 0));
        }
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        const bool removing = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
        // Delete and Backspace trigger only when deleteKeysPress_ is set; otherwise they fall
        // through to the page like other keys.
        if (plain && (!removing || deleteKeysPress_) && hasEnabledAction(current)) {
            event->accept();
            Q_EMIT actionTriggered(current);
            return;
        }
        break;
    }
    case Qt::Key_Up:
        // Arrow, Home and End keys are accepted even when no enabled row lies that way, so they
        // never scroll the page.
        return moveTo(nextAction(current, false));
    case Qt::Key_Down:
        return moveTo(nextAction(current, true));
    case Qt::Key_Home:
        return moveTo(nextAction(-1, true));
    case Qt::Key_End:
        return moveTo(nextAction(model()->rowCount(), false));
    default:
        break;
    }
    // Everything else belongs to the page (scrolling, the window's keys).
    event->ignore();
}

int ActionRowsView::actionAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || !delegate().actionEnabled(index)) {
        return -1;
    }
    const std::optional<QRect> action = delegate().actionRect(index, visualRect(index));
    // Only a point inside the button's own rectangle counts, not the rest of the row.
    return action && action->contains(point) ? index.row() : -1;
}

void ActionRowsView::updateRow(int row) {
    if (row >= 0 && model() && row < model()->rowCount()) {
        viewport()->update(visualRect(model()->index(row, 0)));
    }
}

void ActionRowsView::setHovered(int row) {
    if (row == hovered_) {
        return;
    }
    // Both the old and the new hovered rows are repainted.
    updateRow(std::exchange(hovered_, row));
    updateRow(hovered_);
    if (row >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void ActionRowsView::mousePressEvent(QMouseEvent* event) {
    const int row = event->button() == Qt::LeftButton ? actionAt(event->position().toPoint()) : -1;
    if (row < 0) {
        // Not on a button: the press belongs to what lies behind the list.
        event->ignore();
        return;
    }
    pressed_ = row;
    updateRow(row);
    event->accept();
}

void ActionRowsView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(actionAt(event->position().toPoint()));
    // Moves are accepted only during a press; otherwise they reach the widget behind.
    event->setAccepted(pressed_ >= 0);
}

void ActionRowsView::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ < 0 || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int row = std::exchange(pressed_, -1);
    updateRow(row);
    event->accept();
    // The action fires only when the release lands on the same button; dragging off it and letting
    // go cancels the press.
    if (actionAt(event->position().toPoint()) == row) {
        Q_EMIT actionTriggered(row);
    }
}

void ActionRowsView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click on a button is another press.
    mousePressEvent(event);
}

void ActionRowsView::wheelEvent(QWheelEvent* event) {
    if (scrollsItself()) {
        // Its own rows first; at either end the page scrolls on.
        QListView::wheelEvent(event);
        return;
    }
    // When the list does not scroll itself, the wheel goes to the page.
    event->ignore();
}

void ActionRowsView::resizeEvent(QResizeEvent* event) {
    const bool widthChanged = event->size().width() != event->oldSize().width();
    QListView::resizeEvent(event);
    showScrollBarWhenScrolling();
    if (widthChanged && !delegate().uniformRows()) {
        // Wrapped texts take another number of lines at another width, and
        // the height the layout gave the list was reckoned at the old one
        // (a list filled while hidden has never had its real width).
        reshape();
    }
}

void ActionRowsView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    // A reshape put off while hidden is done now, at the width the list was given.
    if (reshapeWhenShown_) {
        reshape();
    }
}

bool ActionRowsView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        // Leaving the viewport clears the hover and the pointing cursor.
        setHovered(-1);
    }
    return QListView::viewportEvent(event);
}

} // namespace loomia
