#pragma once

#include "ui/browser/ArchiveRowDelegate.h"
#include "ui/browser/ArchiveRowsModel.h"

#include <QPersistentModelIndex>
#include <QPointF>
#include <QTableView>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace loomia {

// The contents table: one painted row per entry.  A press on a name may
// become a drag once the mouse has moved more than three points; the
// chevron, a double click, Return on a folder and the context menu open
// folders.
class ArchiveBrowserTable final : public QTableView {
    Q_OBJECT
public:
    // The distance a press must move before it becomes a drag (exclusive).
    static constexpr qreal dragDistance = 3.0;
    static bool startsDrag(QPointF pressed, QPointF now);

    explicit ArchiveBrowserTable(ArchiveRowsModel* rows, QWidget* parent = nullptr);

    // Runs when a name is dragged far enough, with the entry's row; the view
    // starts the platform drag there.
    // hotSpot: where the press was, from the top-left corner of the name.
    std::function<void(std::size_t row, QPoint hotSpot)> startDrag;
    // The drag hint shown over a name, and the chevron's help text.
    void setHelpTexts(const QString& dragHint, const QString& openFolder);

    // The context menu for a row (the one of the given row, in row order),
    // or null when it would be empty.
    std::unique_ptr<QMenu> contextMenuFor(std::optional<std::size_t> row);
    bool dragPending() const { return pressed_.has_value(); }

Q_SIGNALS:
    void openRequested(std::size_t row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    ArchiveRowDelegate::Hit hitAt(const QPoint& point, QModelIndex* index = nullptr) const;
    std::optional<std::size_t> selectedRow() const;
    bool overName(const QModelIndex& index, const QPoint& point) const;
    bool isDirectory(std::size_t row) const;

    ArchiveRowsModel* rows_;
    QString dragHint_;
    QString openFolder_;
    // The press that may start a drag, and the row it was on.
    std::optional<QPointF> pressed_;
    std::size_t pressedRow_ = 0;
    // A press on the chevron, opened when released over it.
    std::optional<std::size_t> chevronRow_;
};

} // namespace loomia
