// The password question and the file-access prompt of ArchiveModel.
#include "model/ArchiveModel.h"

#include "model/PasswordResponse.h"

#include <semaphore>

namespace loomia {

void ArchiveModel::beginPasswordEntry(const Path& archive, bool wrong,
                                      PasswordCompletion::Function completion) {
    PasswordCompletion question(std::move(completion));
    if (cancelled_) {
        // The job is being cancelled: no question is shown.
        question.answer(std::nullopt);
        return;
    }
    currentArchive.set(archive.filename().string());
    extractionPasswordEntry.set("");
    passwordWasWrong.set(wrong);
    // A question still open is answered with none here, so its worker is
    // released instead of waiting forever.
    passwordCompletion_ = std::move(question);
    passwordRequired.set(true);
    callIfSet(onCompactLayoutChange);
}

void ArchiveModel::finishPasswordEntry(bool cancel) {
    if (!passwordRequired) {
        return;
    }
    if (!cancel && extractionPasswordEntry.get().empty()) {
        return;
    }
    std::optional<std::string> answer;
    if (!cancel) {
        answer = extractionPasswordEntry.get();
    }
    PasswordCompletion completion = std::move(passwordCompletion_);
    passwordRequired.set(false);
    extractionPasswordEntry.set("");
    if (cancel) {
        stopRun();
    }
    callIfSet(onCompactLayoutChange);
    completion.answer(std::move(answer));
}

std::function<std::optional<std::string>(bool)> ArchiveModel::passwordQuestion(const Path& archive) {
    return [link = workerLink(), archive](bool wrong) {
        auto response = std::make_shared<PasswordResponse>();
        auto answered = std::make_shared<std::binary_semaphore>(0);
        // Held only by the posted change and then by the open question:
        // whichever drops it unanswered (the model went, the block was never
        // run, the question was replaced) answers none.
        auto completion =
            std::make_shared<PasswordCompletion>([response, answered](std::optional<std::string> value) {
                response->value = std::move(value);
                answered->release();
            });
        link.post([archive, wrong, completion = std::move(completion)](ArchiveModel& model) {
            model.beginPasswordEntry(archive, wrong, [completion](std::optional<std::string> value) {
                completion->answer(std::move(value));
            });
        });
        answered->acquire();
        return response->value;
    };
}

void ArchiveModel::requestFileAccess(const Path& url) {
    if (!services_.alerts.hasWindow()) {
        error.set(tr("Kein Zugriff auf Dateien oder Ordner. Bitte die Freigabe für Loomia in den "
                     "Systemeinstellungen prüfen."));
        return;
    }
    // The folder that holds the item: there the user can change its permissions.
    const Path folder = url.has_filename() ? url.parent_path() : url.parent_path().parent_path();
    fileAccessPrompt_.present(
        services_.alerts, services_.mainQueue, url, [this](std::string_view german) { return tr(german); },
        [model = weak_from_this(), folder] {
            if (auto alive = model.lock()) {
                alive->services_.desktop.openFolder(folder);
            }
        });
}

} // namespace loomia
