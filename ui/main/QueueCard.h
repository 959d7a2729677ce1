#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"

#include <memory>

class QLabel;

namespace loomia {

class ActionRowsView;
class ArchiveModel;
class DesktopServices;
class QueueRowsModel;

// The extract mode's archive queue: before a run the chosen files as
// waiting, then each queued archive with its state, its message in orange
// and a button that shows its output in the file manager.  The rows are
// painted by a delegate, and a change of one item repaints its row only.
class QueueCard final : public WorkCard {
    Q_OBJECT
public:
    QueueCard(std::shared_ptr<ArchiveModel> model, DesktopServices& desktop, QWidget* parent = nullptr);

    ActionRowsView* rows() const { return view_; }
    QueueRowsModel* rowsModel() const { return rows_; }

private:
    void showTitle();

    std::shared_ptr<ArchiveModel> model_;
    DesktopServices& desktop_;
    ModelBinding binding_;
    QLabel* title_;
    QueueRowsModel* rows_;
    ActionRowsView* view_;
};

} // namespace loomia
