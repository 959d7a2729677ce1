#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"

#include <filesystem>
#include <memory>

class QVBoxLayout;

namespace loomia {

class ArchiveModel;

// The chosen inputs, one row each with the file manager's icon, the name
// and a remove button.  Removing a file removes every equal entry and then
// empties the queue.
class FileList final : public WorkCard {
    Q_OBJECT
public:
    explicit FileList(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

private:
    void rebuild();
    void remove(const std::filesystem::path& file);

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    QVBoxLayout* rows_;
};

} // namespace loomia
