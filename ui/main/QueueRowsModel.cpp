/*
 * Keeps a vector of rows for the queue view and rebuilds or updates it from ArchiveModel on
 * refresh. With an empty queue the rows are the chosen files, numbered from 1 with no state;
 * otherwise one row per queue item. When the rows already show queue items, follow updates them in
 * place, emitting dataChanged per changed row and reshaped when a height can change; anything else
 * resets the model.
 */
#include "ui/main/QueueRowsModel.h"

#include "model/ArchiveModel.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

namespace loomia {

namespace {

bool sameOutput(const std::optional<std::filesystem::path>& a,
                const std::optional<std::filesystem::path>& b) {
    // Two absent outputs are equal; otherwise both must be present and hold the same native path
    // string.
    return a.has_value() == b.has_value() && (!a || a->native() == b->native());
}

} // namespace

QueueRowsModel::QueueRowsModel(std::shared_ptr<ArchiveModel> model, QObject* parent)
    : QAbstractListModel(parent), model_(std::move(model)) {
    refresh();
}

void QueueRowsModel::refresh() {
    const std::vector<ArchiveQueueItem>& queue = model_->queue.get();
    if (queue.empty()) {
        const std::vector<std::filesystem::path>& files = model_->files.get();
        std::vector<Row> rows;
        rows.reserve(files.size());
        for (const std::filesystem::path& file : files) {
            // The number is the row count before the push plus one, so the third file gets 3.
            rows.push_back(Row{.number = static_cast<std::int64_t>(rows.size()) + 1,
                               .name = shownPath(file.filename())});
        }
        reset(std::move(rows));
        return;
    }
    // Rows still holding waiting files are always rebuilt, since they carry no items to compare
    // against.
    if (!waiting() && follow(queue)) {
        return;
    }
    std::vector<Row> rows;
    rows.reserve(queue.size());
    for (const ArchiveQueueItem& item : queue) {
        // Numbers come from item ids plus one, and follow checks the same relation to tell that
        // the items still stand in the same places.
        rows.push_back(Row{.number = item.id + 1,
                           .name = shownPath(item.archive.filename()),
                           .state = item.state,
                           .output = item.output,
                           .message = item.message});
    }
    reset(std::move(rows));
}

void QueueRowsModel::reset(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

bool QueueRowsModel::follow(const std::vector<ArchiveQueueItem>& queue) {
    // A different length means another queue, so the caller resets; a mismatched id below does the
    // same.
    if (queue.size() != rows_.size()) {
        return false;
    }
    // One pass: the same items in the same places, and which of them changed.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const ArchiveQueueItem& item = queue[i];
        const Row& row = rows_[i];
        if (item.id + 1 != row.number) {
            return false;
        }
        if (item.state != row.state || !sameOutput(item.output, row.output) || item.message != row.message) {
            changed.push_back(i);
        }
    }
    bool reshaped = false;
    for (const std::size_t i : changed) {
        const ArchiveQueueItem& item = queue[i];
        Row& row = rows_[i];
        // A state change alone only repaints; a message or output that comes, goes or changes can
        // change the height, which the view learns from reshaped.
        reshaped = reshaped || !sameOutput(item.output, row.output) || item.message != row.message;
        row.state = item.state;
        row.output = item.output;
        row.message = item.message;
        const QModelIndex index = this->index(static_cast<int>(i));
        Q_EMIT dataChanged(index, index);
    }
    if (reshaped) {
        Q_EMIT this->reshaped();
    }
    return true;
}

QString QueueRowsModel::stateText(const Row& row) const {
    return UiText::tr(*model_, rawValue(row.state.value_or(ArchiveQueueItem::State::waiting)));
}

QString QueueRowsModel::messageText(const Row& row) const {
    return row.message ? UiText::shownText(*model_, *row.message) : QString();
}

QString QueueRowsModel::revealText() const {
    return UiText::tr(*model_, "Im Finder zeigen");
}

int QueueRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant QueueRowsModel::data(const QModelIndex& index, int role) const {
    // rowCount() with its default parent gives the row count, so an index past the end yields an
    // empty variant.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& shown = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return shown.name;
    case Qt::AccessibleTextRole:
        return QStringLiteral("%1. %2, %3").arg(shown.number).arg(shown.name, stateText(shown));
    case Qt::AccessibleDescriptionRole:
        // A row with an output describes its button; otherwise its message, which is empty when
        // there is none.
        return shown.output ? revealText() : messageText(shown);
    default:
        return {};
    }
}

} // namespace loomia
