#include "support/ModelHarness.h"

namespace loomia::test {

std::optional<std::vector<std::filesystem::path>> FakeFileDialogs::open(const OpenPanelOptions& options) {
    opened.push_back(options);
    if (openAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(openAnswers.front());
    openAnswers.pop_front();
    return answer;
}

std::optional<std::filesystem::path> FakeFileDialogs::save(const SavePanelOptions& options) {
    saved.push_back(options);
    if (saveAnswers.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(saveAnswers.front());
    saveAnswers.pop_front();
    return answer;
}

void FakeAlertPresenter::present(const AlertContent& content, std::function<void(bool)> finished) {
    shown.push_back(content);
    finish = std::move(finished);
}

bool FakeDesktopServices::reveal(const std::filesystem::path& item) {
    revealed.push_back(item);
    return succeeds;
}

bool FakeDesktopServices::openFolder(const std::filesystem::path& folder) {
    openedFolders.push_back(folder);
    return succeeds;
}

void TracingSettingsStore::writeBoolean(std::string_view key, bool value) {
    trace_.push_back("write " + std::string(key) + "=" + (value ? "true" : "false"));
    values.set(key, value);
}

void TracingSettingsStore::writeString(std::string_view key, std::string_view value) {
    trace_.push_back("write " + std::string(key) + "=" + std::string(value));
    values.set(key, value);
}

void TracingSettingsStore::writeBytes(std::string_view key, const SettingsBytes& value) {
    trace_.push_back("write " + std::string(key) + "=<bytes>");
    values.set(key, value);
}

void TracingSettingsStore::erase(std::string_view key) {
    trace_.push_back("remove " + std::string(key));
    values.remove(key);
}

ArchiveModelServices ModelHarness::services() {
    return {.mainQueue = queue,
            .dialogs = dialogs,
            .alerts = alerts,
            .desktop = desktop,
            .clock = [this] { return now; },
            .recycle =
                [this](const std::filesystem::path& item) {
                    if (recycleFailure) {
                        throw ArchiveFailure(*recycleFailure);
                    }
                    recycled.push_back(item);
                }};
}

std::shared_ptr<ArchiveModel> ModelHarness::make(SettingsStore& settings) {
    return make(settings, dir / "resources");
}

std::shared_ptr<ArchiveModel> ModelHarness::make(SettingsStore& settings,
                                                 std::optional<std::filesystem::path> resources) {
    return ArchiveModel::create(settings, std::move(resources), logFile(), services());
}

} // namespace loomia::test
