#pragma once

#include "model/ArchiveModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/MemorySettingsStore.h"
#include "support/TempDir.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace loomia::test {

// Answers the panels from a script and records what they were asked.
class FakeFileDialogs : public FileDialogs {
public:
    std::optional<std::vector<std::filesystem::path>> open(const OpenPanelOptions& options) override;
    std::optional<std::filesystem::path> save(const SavePanelOptions& options) override;

    std::vector<OpenPanelOptions> opened;
    std::vector<SavePanelOptions> saved;
    // Next answers; an empty queue means the user cancelled.
    std::deque<std::vector<std::filesystem::path>> openAnswers;
    std::deque<std::filesystem::path> saveAnswers;
};

// Keeps the alerts it is asked to show; the test ends them.
class FakeAlertPresenter : public AlertPresenter {
public:
    bool hasWindow() const override { return window; }
    bool windowShowsSheet() const override { return sheet; }
    void present(const AlertContent& content, std::function<void(bool)> finished) override;

    bool window = true;
    bool sheet = false;
    std::vector<AlertContent> shown;
    std::function<void(bool)> finish;
};

class FakeDesktopServices : public DesktopServices {
public:
    bool reveal(const std::filesystem::path& item) override;
    bool openFolder(const std::filesystem::path& folder) override;

    bool succeeds = true;
    std::vector<std::filesystem::path> revealed;
    std::vector<std::filesystem::path> openedFolders;
};

// A settings store that writes into a shared trace, so a test sees the
// order of announcements, writes and callbacks together.
class TracingSettingsStore final : public SettingsStore {
public:
    explicit TracingSettingsStore(std::vector<std::string>& trace) : trace_(trace) {}
    MemorySettingsStore values;

    bool has(std::string_view key) const override { return values.has(key); }
    std::optional<bool> boolean(std::string_view key) const override { return values.boolean(key); }
    std::optional<std::string> string(std::string_view key) const override { return values.string(key); }
    std::optional<SettingsBytes> bytes(std::string_view key) const override { return values.bytes(key); }

protected:
    void writeBoolean(std::string_view key, bool value) override;
    void writeString(std::string_view key, std::string_view value) override;
    void writeBytes(std::string_view key, const SettingsBytes& value) override;
    void erase(std::string_view key) override;

private:
    std::vector<std::string>& trace_;
};

// A model on fakes, its last log in a temporary folder.
struct ModelHarness {
    TempDir dir;
    MemorySettingsStore store;
    ManualMainQueue queue;
    FakeFileDialogs dialogs;
    FakeAlertPresenter alerts;
    FakeDesktopServices desktop;
    std::chrono::system_clock::time_point now{};
    // What the model handed to the Trash; with recycleFailure set, recycling throws that text.
    std::vector<std::filesystem::path> recycled;
    std::optional<std::string> recycleFailure;

    std::filesystem::path logFile() const { return dir / "data" / "Last-Protokoll.txt"; }
    ArchiveModelServices services();
    std::shared_ptr<ArchiveModel> make(SettingsStore& settings);
    std::shared_ptr<ArchiveModel> make(SettingsStore& settings,
                                       std::optional<std::filesystem::path> resources);
    std::shared_ptr<ArchiveModel> make() { return make(store); }
};

} // namespace loomia::test
