#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/GlassCard.h"

#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class CompatibleGlassButton;
class RoundedTextField;

// The password question of a listing, over the main window (extractions ask
// in the progress window): shown while the model's question is open in list
// mode.  Its field is the model's `extractionPasswordEntry`; the confirm
// button (and Return) answers, Cancel (and Escape) declines, which cancels
// the job.
class ListingPasswordSheet final : public GlassCard {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 380;

    explicit ListingPasswordSheet(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    RoundedTextField* field() const { return field_; }
    CompatibleGlassButton* confirmButton() const { return confirm_; }
    CompatibleGlassButton* cancelButton() const { return cancel_; }

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    QLabel* title_;
    QLabel* archive_;
    QLabel* wrong_;
    RoundedTextField* field_;
    CompatibleGlassButton* cancel_;
    CompatibleGlassButton* confirm_;
};

} // namespace loomia
