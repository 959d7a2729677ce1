#include "PreviewModel.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace loomia {

struct PreviewModel::Services {
    struct Dialogs final : FileDialogs {
        std::optional<std::vector<std::filesystem::path>> open(const OpenPanelOptions&) override {
            return std::nullopt;
        }
        std::optional<std::filesystem::path> save(const SavePanelOptions&) override { return std::nullopt; }
    } dialogs;
    struct Alerts final : AlertPresenter {
        bool hasWindow() const override { return false; }
        bool windowShowsSheet() const override { return false; }
        void present(const AlertContent&, std::function<void(bool)> finished) override {
            if (finished) {
                finished(false);
            }
        }
    } alerts;
    struct Desktop final : DesktopServices {
        bool reveal(const std::filesystem::path&) override { return true; }
        bool openFolder(const std::filesystem::path&) override { return true; }
    } desktop;
};

namespace {

std::filesystem::path privateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "loomia-preview-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

} // namespace

PreviewModel::PreviewModel(std::optional<std::filesystem::path> resources)
    : folder_(privateFolder()), services_(std::make_unique<Services>()) {
    model_ = ArchiveModel::create(settings_, std::move(resources), folder_ / "Last-Protokoll.txt",
                                  ArchiveModelServices{.mainQueue = mainQueue_,
                                                       .dialogs = services_->dialogs,
                                                       .alerts = services_->alerts,
                                                       .desktop = services_->desktop});
}

PreviewModel::~PreviewModel() {
    model_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace loomia
