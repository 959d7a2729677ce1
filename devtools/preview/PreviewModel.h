#pragma once

#include "model/ArchiveModel.h"
#include "platform/MemorySettingsStore.h"
#include "platform/qt/QtMainQueue.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace loomia {

// An archive model for views that are only looked at: settings in memory,
// its log in a private temporary folder, dialogs that are cancelled, alerts
// and reveals that do nothing.  The screenshot tool and the interface tests
// build their views against it; no desktop is needed.
class PreviewModel {
public:
    explicit PreviewModel(std::optional<std::filesystem::path> resources = std::nullopt);
    ~PreviewModel();
    PreviewModel(const PreviewModel&) = delete;
    PreviewModel& operator=(const PreviewModel&) = delete;

    const std::shared_ptr<ArchiveModel>& model() const { return model_; }
    MemorySettingsStore& settings() { return settings_; }
    // Its private folder (the log lives there); tests may put inputs in it.
    const std::filesystem::path& folder() const { return folder_; }
    // How often the model asked for an open or a save panel (each cancelled).
    int openPanels() const;
    int savePanels() const;

private:
    struct Services;
    std::filesystem::path folder_;
    MemorySettingsStore settings_;
    QtMainQueue mainQueue_;
    std::unique_ptr<Services> services_;
    std::shared_ptr<ArchiveModel> model_;
};

} // namespace loomia
