/*
 * Builds the handler a drag calls when it fails: it shows one alert, and only when that alert
 * could not be shown does the message go to the model's error.
 */
#include "ui/browser/ArchiveDragFailure.h"

#include "model/ArchiveModel.h"

namespace loomia {

std::function<void(const std::string&)>
dragFailureHandler(std::weak_ptr<ArchiveModel> model, std::function<bool(const AlertContent&)> showAlert) {
    return [model = std::move(model), showAlert = std::move(showAlert)](const std::string& message) {
        const std::shared_ptr<ArchiveModel> alive = model.lock();
        AlertContent content;
        if (alive) {
            content.message = alive->tr("Entpacken unterbrochen");
            content.informative = alive->tr(message);
        } else {
            // With the model gone there is nothing to translate with, so the message stands as
            // given under the program's name.
            content.message = "Loomia";
            content.informative = message;
        }
        if (showAlert && showAlert(content)) {
            return;
        }
        if (alive) {
            alive->error.set(message);
        }
    };
}

} // namespace loomia
