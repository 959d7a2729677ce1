#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class SymbolHeadline;
class TintedCheckBox;

// What happens after a successful run of the current purpose (packing or
// extracting): four checkboxes bound to that purpose's settings, the note
// that they apply to the whole queue and, while Loomia keeps running in
// the tray, what closing automatically means.  Inactive while a job runs.
class CompletionActionsCard final : public WorkCard {
    Q_OBJECT
public:
    // `trayAvailable`: whether the desktop offers a tray now (without one
    // closing quits, whatever the setting says).
    explicit CompletionActionsCard(std::shared_ptr<ArchiveModel> model,
                                   std::function<bool()> trayAvailable = nullptr, QWidget* parent = nullptr);

    void setTrayAvailability(std::function<bool()> trayAvailable);

    SymbolHeadline* headline() const { return headline_; }
    // In order: trash, reveal, open window, quit.
    TintedCheckBox* checkBox(std::size_t index) const { return boxes_.at(index); }
    QLabel* queueCaption() const { return queueCaption_; }
    QLabel* backgroundCaption() const { return backgroundCaption_; }

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    std::function<bool()> trayAvailable_;
    ModelBinding binding_;
    SymbolHeadline* headline_;
    std::array<TintedCheckBox*, 4> boxes_{};
    QLabel* queueCaption_;
    QLabel* backgroundCaption_;
};

} // namespace loomia
