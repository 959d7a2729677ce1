#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/components/RoundedTextField.h"

#include <memory>

namespace loomia {

class ArchiveModel;

// The work area's masked password field, bound to the model's password:
// the archive's password when packing, the first one tried when reading.
// Inactive while a job runs.
class PasswordField final : public RoundedTextField {
    Q_OBJECT
public:
    explicit PasswordField(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
};

} // namespace loomia
