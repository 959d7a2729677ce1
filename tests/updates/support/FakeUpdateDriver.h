#pragma once

#include "updates/framework/DownloadProgress.h"
#include "updates/framework/UpdateDriver.h"

#include <QStringList>

#include <optional>

namespace loomia::test {

// Records every request of the updater and keeps the latest callbacks, so a
// test can answer as the user would.  Optionally answers by itself.
class FakeUpdateDriver : public updates::UpdateDriver {
public:
    // Names of the requests in order: "permission", "checking", "found",
    // "notes", "notesFailed", "notFound", "error", "downloadStarted",
    // "expected", "received", "extractionStarted", "extraction", "ready",
    // "installing", "installed", "dismiss", "focus".
    QStringList events;

    std::function<void(updates::PermissionResponse)> permissionReply;
    Callback cancel;
    std::function<void(updates::UpdateChoice)> foundReply;
    std::function<void(updates::UpdateChoice)> readyReply;
    Callback acknowledge;
    Callback retryTerminating;

    std::optional<updates::UpdateItem> foundItem;
    std::optional<updates::UpdateFoundState> foundState;
    std::optional<updates::ReleaseNotes> notes;
    std::optional<updates::UpdateError> error;
    std::optional<updates::UpdateError> notFound;
    // The bar as the windows compute it.
    updates::DownloadProgress download;
    QList<double> extraction;

    // Answer these at once when set.
    std::optional<updates::UpdateChoice> answerFound;
    std::optional<updates::UpdateChoice> answerReady;

    int count(const QString& event) const { return static_cast<int>(events.count(event)); }

    void showPermissionRequest(std::function<void(updates::PermissionResponse)> reply) override;
    void showUserInitiatedCheck(Callback cancel) override;
    void showUpdateFound(const updates::UpdateItem& item, updates::UpdateFoundState state,
                         std::function<void(updates::UpdateChoice)> reply) override;
    void showReleaseNotes(const updates::ReleaseNotes& notes) override;
    void showReleaseNotesFailed(const updates::UpdateError& error) override;
    void showUpdateNotFound(const updates::UpdateError& error, Callback acknowledge) override;
    void showUpdaterError(const updates::UpdateError& error, Callback acknowledge) override;
    void showDownloadStarted(Callback cancel) override;
    void showDownloadExpectedLength(std::uint64_t bytes) override;
    void showDownloadReceivedData(std::uint64_t bytes) override;
    void showExtractionStarted() override;
    void showExtractionProgress(double fraction) override;
    void showReadyToInstall(std::function<void(updates::UpdateChoice)> reply) override;
    void showInstalling(bool applicationTerminated, Callback retryTerminatingApplication) override;
    void showUpdateInstalledAndRelaunched(bool relaunched, Callback acknowledge) override;
    void dismissUpdateInstallation() override;
    void showUpdateInFocus() override;
};

} // namespace loomia::test
