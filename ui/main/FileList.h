#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"

#include <filesystem>
#include <memory>

namespace loomia {

class ActionRowsView;
class ArchiveModel;
class FileRowsModel;

// The chosen inputs, one row each with the file manager's icon, the name
// and a remove button, painted by a delegate: thousands of inputs cost what
// the visible rows cost.  Removing a file removes every equal entry and
// then empties the queue.
class FileList final : public WorkCard {
    Q_OBJECT
public:
    explicit FileList(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    ActionRowsView* rows() const { return view_; }
    FileRowsModel* rowsModel() const { return rows_; }

private:
    // Screen readers hear the list by this name, in the interface language.
    void nameList();
    void remove(const std::filesystem::path& file);

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    FileRowsModel* rows_;
    ActionRowsView* view_;
};

} // namespace loomia
