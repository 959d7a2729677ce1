#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"

#include "model/ArchiveQueueItem.h"

#include <filesystem>
#include <memory>

class QLabel;
class QVBoxLayout;

namespace loomia {

class ArchiveModel;
class DesktopServices;

// The extract mode's archive queue: before a run the chosen files as
// waiting, then each queued archive with its state, its message in orange
// and a button that shows its output in the file manager.
class QueueCard final : public WorkCard {
    Q_OBJECT
public:
    QueueCard(std::shared_ptr<ArchiveModel> model, DesktopServices& desktop, QWidget* parent = nullptr);

private:
    void rebuild();
    void addWaitingRow(int position, const std::filesystem::path& file);
    void addItemBlock(const ArchiveQueueItem& item);

    std::shared_ptr<ArchiveModel> model_;
    DesktopServices& desktop_;
    ModelBinding binding_;
    QLabel* title_;
    QVBoxLayout* rows_;
};

} // namespace loomia
