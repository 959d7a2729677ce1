#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/WorkCard.h"

#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class CompatibleGlassButton;
class Divider;
class MiddleElidedLabel;
class RoundedTextField;
class SymbolHeadline;

// Where the output of the next job goes: the destination folder of the
// current purpose (packing or extracting) with its choose button, and in
// pack mode the archive's name and file extension.  Inactive while a job
// runs.
class DestinationCard final : public WorkCard {
    Q_OBJECT
public:
    explicit DestinationCard(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    SymbolHeadline* headline() const { return headline_; }
    CompatibleGlassButton* chooseButton() const { return choose_; }
    QLabel* chooseOnceHint() const { return chooseOnce_; }
    MiddleElidedLabel* path() const { return path_; }
    QLabel* savedLine() const { return saved_; }
    RoundedTextField* nameField() const { return name_; }
    QLabel* extensionLine() const { return extension_; }

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    SymbolHeadline* headline_;
    CompatibleGlassButton* choose_;
    QLabel* chooseOnce_;
    MiddleElidedLabel* path_;
    QLabel* saved_;
    Divider* divider_;
    RoundedTextField* name_;
    QLabel* extension_;
};

} // namespace loomia
