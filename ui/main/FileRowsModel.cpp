/*
 * Mirrors the archive model's input list as list rows and caches each row's icon by row number.
 * `refresh` copies the model's `files`. When the new list only extends the old one, the extra
 * entries become inserted rows and the cached icons stay valid, because old rows keep their
 * numbers. Any other difference resets the model and clears the cache.
 */
#include "ui/main/FileRowsModel.h"

#include "model/ArchiveModel.h"
#include "ui/style/FileIcons.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace loomia {

namespace {

bool samePath(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Compares the native path strings exactly, with no normalisation.
    return a.native() == b.native();
}

} // namespace

FileRowsModel::FileRowsModel(std::shared_ptr<ArchiveModel> model, QObject* parent)
    : QAbstractListModel(parent), model_(std::move(model)) {
    refresh();
}

void FileRowsModel::refresh() {
    const std::vector<std::filesystem::path>& files = model_->files.get();
    const bool grown =
        files.size() > files_.size() && std::equal(files_.begin(), files_.end(), files.begin(), samePath);
    if (grown) {
        beginInsertRows({}, static_cast<int>(files_.size()), static_cast<int>(files.size()) - 1);
        files_.insert(files_.end(), files.begin() + static_cast<std::ptrdiff_t>(files_.size()), files.end());
        endInsertRows();
    } else if (!std::equal(files_.begin(), files_.end(), files.begin(), files.end(), samePath)) {
        beginResetModel();
        files_ = files;
        // Cached icons are keyed by row, so after a reset they could belong to other files.
        icons_.clear();
        endResetModel();
    }
}

bool FileRowsModel::removable() const {
    return !model_->busy.get();
}

QIcon FileRowsModel::icon(int row) const {
    auto found = icons_.find(row);
    // Looked up the first time a row asks, usually when it is painted. `icons_` is mutable so this
    // const method can fill it.
    if (found == icons_.end()) {
        found = icons_.insert(row, fileIcon(qpath(file(row))));
    }
    return *found;
}

QString FileRowsModel::removeText() const {
    return UiText::tr(*model_, "Entfernen");
}

int FileRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

QVariant FileRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        // Only the file name, not its folder.
        return qpath(file(index.row()).filename());
    case Qt::DecorationRole:
        return icon(index.row());
    case Qt::AccessibleDescriptionRole:
        return removeText();
    default:
        return {};
    }
}

} // namespace loomia
