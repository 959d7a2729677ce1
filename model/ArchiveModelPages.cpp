/*
 * Switches which page ArchiveModel shows: a work-area mode, the settings page or the info page,
 * and only one of the two pages at a time. Changing the mode or closing a listing drops the
 * selected files, the queue and the result.
 */
#include "model/ArchiveModel.h"

namespace loomia {

void ArchiveModel::showWorkArea(Mode target) {
    showSettings.set(false);
    showInfo.set(false);
    if (mode.get() != target) {
        mode.set(target);
        files.set({});
        queue.set({});
        result.set(std::nullopt);
    }
}

void ArchiveModel::showSettingsPage() {
    showInfo.set(false);
    showSettings.set(true);
}

void ArchiveModel::showInfoPage() {
    showSettings.set(false);
    showInfo.set(true);
}

void ArchiveModel::closeListing() {
    files.set({});
    queue.set({});
    result.set(std::nullopt);
    error.set(std::nullopt);
    status.set(readyStatus);
}

} // namespace loomia
