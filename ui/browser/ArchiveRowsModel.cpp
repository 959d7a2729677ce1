/*
 * Serves the browser's rows to Qt views. setRows swaps the whole list in one reset, data reads
 * each cell from the stored entry only when asked, and setTexts refreshes the headers and, when
 * the language changes, the size texts that depend on it.
 */
#include "ui/browser/ArchiveRowsModel.h"

#include "ui/browser/EntryKind.h"
#include "ui/style/QtStrings.h"

namespace loomia {

ArchiveRowsModel::ArchiveRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void ArchiveRowsModel::setRows(BrowserRows rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ArchiveRowsModel::setTexts(const QStringList& headers, const QString& language) {
    // Compared before overwriting, to tell whether the size texts must be redrawn.
    const bool languageChanged = language != language_;
    headers_ = headers;
    language_ = language;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
    // Only the size column depends on the language, so only it is refreshed; with no rows there is
    // no index range to name.
    if (languageChanged && !rows_.empty()) {
        Q_EMIT dataChanged(index(0, sizeColumn), index(rowCount() - 1, sizeColumn), {Qt::DisplayRole});
    }
}

int ArchiveRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ArchiveRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ArchiveRowsModel::data(const QModelIndex& index, int role) const {
    // A row past the end yields an empty value instead of reading outside the rows.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    const ArchiveEntry& entry = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case nameColumn:
            return shownName(entry.name());
        case sizeColumn:
            return EntryKind::sizeText(entry, language_);
        default:
            // Any column other than name and size shows the modified date.
            return EntryKind::modifiedText(entry);
        }
    case Qt::DecorationRole:
        return index.column() == nameColumn ? QVariant(EntryKind::icon(entry)) : QVariant();
    case Qt::ToolTipRole:
        // The tooltip shows the full path in every column.
        return shownName(entry.path);
    case pathRole:
        return QString::fromStdString(entry.path);
    case directoryRole:
        return entry.isDirectory;
    default:
        return {};
    }
}

QVariant ArchiveRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Anything but horizontal display text for a known header falls back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= headers_.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return headers_[section];
}

} // namespace loomia
