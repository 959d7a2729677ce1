#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

#include <filesystem>
#include <memory>
#include <vector>

namespace loomia {

class ArchiveModel;

// The chosen inputs as list rows: the name, the file manager's icon (looked
// up for painted rows only) and whether the remove button works (not while
// busy).  Inputs added at the end come in as new rows; any other change of
// the list starts the rows over.
class FileRowsModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileRowsModel(std::shared_ptr<ArchiveModel> model, QObject* parent = nullptr);

    // Takes the model's inputs.
    void refresh();
    const std::filesystem::path& file(int row) const { return files_.at(static_cast<std::size_t>(row)); }
    bool removable() const;
    QIcon icon(int row) const;
    // The remove button's help text.
    QString removeText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<ArchiveModel> model_;
    std::vector<std::filesystem::path> files_;
    mutable QHash<int, QIcon> icons_;
};

} // namespace loomia
