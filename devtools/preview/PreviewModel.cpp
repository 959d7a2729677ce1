/*
 * Builds an ArchiveModel that needs no desktop: settings stay in memory, its log goes into a
 * temporary folder made for this instance, and its dialog, alert and desktop requests go to the
 * small Services implementations below. Members initialise in declaration order, so folder_ and
 * services_ exist before the constructor body creates the model over them. The open and save
 * counters report how often the model asked for a panel. The destructor drops the model before
 * deleting the folder.
 */
#include "PreviewModel.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace loomia {

// Held through a unique_ptr, so the objects the model keeps references to stay at one address for
// the model's whole lifetime.
struct PreviewModel::Services {
    struct Dialogs final : FileDialogs {
        int opens = 0;
        int saves = 0;
        std::optional<std::vector<std::filesystem::path>> open(const OpenPanelOptions&) override {
            ++opens;
            return std::nullopt;
        }
        std::optional<std::filesystem::path> save(const SavePanelOptions&) override {
            ++saves;
            return std::nullopt;
        }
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
    // mkdtemp replaces the trailing six X's in place, so the string's own buffer is passed, and
    // afterwards it holds the created path.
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

int PreviewModel::openPanels() const {
    return services_->dialogs.opens;
}

int PreviewModel::savePanels() const {
    return services_->dialogs.saves;
}

PreviewModel::~PreviewModel() {
    model_.reset();
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace loomia
