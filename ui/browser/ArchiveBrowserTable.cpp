/*
 * Turns a QTableView into the archive contents table, with fixed-height rows and with painting and
 * hit zones left to ArchiveRowDelegate. A left press is split by zone. A press on the chevron is
 * remembered in chevronRow_ and opens the folder only if it is released over the same row's
 * chevron. A press on the label is remembered in pressed_ and is handed to startDrag once the
 * pointer passes dragDistance. Double clicks, Return and the context menu also emit openRequested,
 * each only for a directory row. Tool tips are chosen by the same hit zones.
 */
#include "ui/browser/ArchiveBrowserTable.h"

#include "ui/style/GlassPalette.h"
#include "ui/style/TextStyles.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include <cmath>

namespace loomia {

namespace {

// Widths in pixels. The name column stretches from 230, while size (76) and modified (118) stay
// fixed. The 150 is used only as the name column's share of the table's minimum width.
constexpr int nameMinimum = 150;
constexpr int nameIdeal = 230;
constexpr int sizeWidth = 76;
constexpr int modifiedWidth = 118;

} // namespace

// Uses the straight-line distance and a strict comparison. A move of (3, 0) stays a press, while
// (3, 1), about 3.16, starts the drag.
bool ArchiveBrowserTable::startsDrag(QPointF pressed, QPointF now) {
    const QPointF delta = now - pressed;
    return std::sqrt(delta.x() * delta.x() + delta.y() * delta.y()) > dragDistance;
}

ArchiveBrowserTable::ArchiveBrowserTable(ArchiveRowsModel* rows, QWidget* parent)
    : QTableView(parent), rows_(rows) {
    setModel(rows_);
    setItemDelegate(new ArchiveRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With Qt's own dragging off, a drag begins only where mouseMoveEvent hands it to startDrag.
    setDragEnabled(false); // drags start here, from the name only
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    // The delegate paints the selection itself, as one rounded band.
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, Qt::transparent);
    colours.setColor(QPalette::HighlightedText, GlassPalette::primaryText());
    setPalette(colours);

    // Every row has the same height, so a million rows cost nothing to lay out.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is four pixels taller than the delegate's cell height.
    verticalHeader()->setDefaultSectionSize(ArchiveRowDelegate::cellHeight + 4);

    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFont(textFont(12, QFont::DemiBold));
    header->setStyleSheet(
        QStringLiteral("QHeaderView { background: transparent; }"
                       "QHeaderView::section { background: transparent; color: rgba(255,255,255,140);"
                       " border: none; border-bottom: 1px solid rgba(255,255,255,36);"
                       " padding: 3px 0px 4px 6px; }"));
    // The minimum applies to every section, so no column can be narrower than the size column's
    // 76.
    header->setMinimumSectionSize(sizeWidth);
    header->setSectionResizeMode(ArchiveRowsModel::nameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ArchiveRowsModel::sizeColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(ArchiveRowsModel::modifiedColumn, QHeaderView::Fixed);
    header->resizeSection(ArchiveRowsModel::nameColumn, nameIdeal);
    header->resizeSection(ArchiveRowsModel::sizeColumn, sizeWidth);
    header->resizeSection(ArchiveRowsModel::modifiedColumn, modifiedWidth);
    // 150 + 76 + 118 + 2 = 346 pixels: the two fixed columns plus the smallest name column.
    setMinimumWidth(nameMinimum + sizeWidth + modifiedWidth + 2);
}

void ArchiveBrowserTable::setHelpTexts(const QString& dragHint, const QString& openFolder) {
    dragHint_ = dragHint;
    openFolder_ = openFolder;
}

// The row is checked against the current rows, so a row number that is out of range answers false
// instead of reading past the list.
bool ArchiveBrowserTable::isDirectory(std::size_t row) const {
    return row < rows_->rows().size() && rows_->rows()[row].isDirectory;
}

// Under single selection the first selected row is the only one. Without a selection model the
// answer is no row.
std::optional<std::size_t> ArchiveBrowserTable::selectedRow() const {
    const QModelIndexList chosen = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(chosen.front().row());
}

// The index under the point goes to found even when the hit is none, so callers can still use the
// cell. Only the name column has hit zones.
ArchiveRowDelegate::Hit ArchiveBrowserTable::hitAt(const QPoint& point, QModelIndex* found) const {
    const QModelIndex index = indexAt(point);
    if (found != nullptr) {
        *found = index;
    }
    if (!index.isValid() || index.column() != ArchiveRowsModel::nameColumn) {
        return ArchiveRowDelegate::Hit::none;
    }
    return ArchiveRowDelegate::hit(visualRect(index), isDirectory(static_cast<std::size_t>(index.row())),
                                   point);
}

// Both pending gestures are cleared first, and the hit is taken before the base class handles the
// press. After that, a left press on a valid cell records at most one gesture: the chevron's row
// or the label's press point and row.
void ArchiveBrowserTable::mousePressEvent(QMouseEvent* event) {
    pressed_.reset();
    chevronRow_.reset();
    QModelIndex index;
    const ArchiveRowDelegate::Hit hit = hitAt(event->position().toPoint(), &index);
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        return;
    }
    if (hit == ArchiveRowDelegate::Hit::chevron) {
        chevronRow_ = static_cast<std::size_t>(index.row());
    } else if (hit == ArchiveRowDelegate::Hit::label) {
        pressed_ = event->position();
        pressedRow_ = static_cast<std::size_t>(index.row());
    }
}

void ArchiveBrowserTable::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        // Without a pending drag the table only tracks the mouse; dragging
        // never sweeps the selection over other rows.
        if (!(event->buttons() & Qt::LeftButton)) {
            QTableView::mouseMoveEvent(event);
        }
        return;
    }
    // Until the threshold is crossed, the move is swallowed, so the base class neither selects nor
    // scrolls.
    if (!startsDrag(*pressed_, event->position())) {
        return;
    }
    // The platform drag takes the rest of this gesture, release included.
    const QPointF pressed = *std::exchange(pressed_, std::nullopt);
    // The row is checked against the current rows, and startDrag may be unset. The hot spot is the
    // press relative to the label's top-left corner: for example, a press at (40, 12) over a label
    // at (28, 4) gives (12, 8).
    if (startDrag && pressedRow_ < rows_->rows().size()) {
        const QRect cell =
            visualRect(rows_->index(static_cast<int>(pressedRow_), ArchiveRowsModel::nameColumn));
        startDrag(pressedRow_, pressed.toPoint() -
                                   ArchiveRowDelegate::labelRect(cell, isDirectory(pressedRow_)).topLeft());
    }
}

// The chevron opens only when both press and release were on the chevron of the same row. The base
// handler runs afterwards, so the click otherwise ends as usual.
void ArchiveBrowserTable::mouseReleaseEvent(QMouseEvent* event) {
    pressed_.reset();
    const std::optional<std::size_t> chevron = std::exchange(chevronRow_, std::nullopt);
    QModelIndex index;
    if (chevron && hitAt(event->position().toPoint(), &index) == ArchiveRowDelegate::Hit::chevron &&
        static_cast<std::size_t>(index.row()) == *chevron) {
        Q_EMIT openRequested(*chevron);
    }
    QTableView::mouseReleaseEvent(event);
}

void ArchiveBrowserTable::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first ...
    mousePressEvent(event);
    // The index is looked up again at the second press's position, which may lie on another row
    // than the first press.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        return;
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (isDirectory(row)) {
        // ... but on a folder it opens it and ends the press that could
        // have become a drag.
        pressed_.reset();
        chevronRow_.reset();
        Q_EMIT openRequested(row);
    }
}

// Return and Enter are accepted only on a selected folder. Otherwise they are ignored, so Qt
// passes the key on to the parent widgets, and the base class never sees them.
void ArchiveBrowserTable::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const std::optional<std::size_t> row = selectedRow();
        if (row && isDirectory(*row)) {
            event->accept();
            Q_EMIT openRequested(*row);
        } else {
            event->ignore();
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

// Only a folder gets a menu, with a single open action that captures the row by value. For a file
// or no row the result is null, and callers show nothing.
std::unique_ptr<QMenu> ArchiveBrowserTable::contextMenuFor(std::optional<std::size_t> row) {
    if (!row || !isDirectory(*row)) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(this);
    const std::size_t chosen = *row;
    menu->addAction(openFolder_, this, [this, chosen] { Q_EMIT openRequested(chosen); });
    return menu;
}

// A click on no row, such as below the last one, falls back on the current selection.
void ArchiveBrowserTable::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    std::optional<std::size_t> row = selectedRow();
    if (index.isValid()) {
        // A right click acts on the row under the mouse, which it selects.
        selectRow(index.row());
        row = static_cast<std::size_t>(index.row());
    }
    if (std::unique_ptr<QMenu> menu = contextMenuFor(row)) {
        menu->exec(event->globalPos());
    }
}

// Over the icon or the name itself, not the free space after it.
bool ArchiveBrowserTable::overName(const QModelIndex& index, const QPoint& point) const {
    // The width is measured from the shown text in the body font, so the zone covers icon, gap and
    // text. For example, with the label at x 30, a 16-wide icon, a 6 gap and an 80-wide name, only
    // points left of x 132 count.
    const QRect label =
        ArchiveRowDelegate::labelRect(visualRect(index), isDirectory(static_cast<std::size_t>(index.row())));
    const int name = QFontMetrics(textFont(TextStyle::body)).horizontalAdvance(index.data().toString());
    return point.x() < label.left() + ArchiveRowDelegate::iconSize + ArchiveRowDelegate::iconGap + name;
}

// For the chevron the tip shows the open-folder text. For the name itself it shows the drag hint,
// and for any other valid cell the model's tool-tip role. An empty text hides any tip. Passing the
// cell rectangle lets Qt hide the tip once the pointer leaves that cell. Returning true keeps the
// base class from showing its own tip.
bool ArchiveBrowserTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QModelIndex index;
        const ArchiveRowDelegate::Hit hit = hitAt(help->pos(), &index);
        QString text;
        if (hit == ArchiveRowDelegate::Hit::chevron) {
            text = openFolder_;
        } else if (hit == ArchiveRowDelegate::Hit::label && overName(index, help->pos())) {
            text = dragHint_;
        } else if (index.isValid()) {
            text = index.data(Qt::ToolTipRole).toString();
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        }
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace loomia
