#pragma once

#include "ui/updates/UpdatePanel.h"
#include "updates/framework/DownloadProgress.h"
#include "updates/framework/UpdateDriver.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace loomia {

class SettingsStore;

// The update windows: every request of the updater becomes one small
// panel (UpdatePanel) in German or English, chosen by the interface-language
// setting at the moment the panel is built.  At most one panel exists; a
// new request replaces it without running the old one's close action.
class LocalizedUpdateDriver final : public updates::UpdateDriver {
public:
    using Action = std::function<void()>;
    struct Button {
        QString title;
        Action action;
    };
    using UrlOpener = std::function<void(const QUrl&)>;

    // `version` and `build` default to the installed release; `openUrl` to
    // the desktop's browser.
    explicit LocalizedUpdateDriver(SettingsStore& settings, std::optional<QString> version = std::nullopt,
                                   std::optional<QString> build = std::nullopt, UrlOpener openUrl = {});
    ~LocalizedUpdateDriver() override;

    QString text(std::string_view german) const;
    // "Loomia 1.4 (Build 27)".
    QString installedDescription() const;

    // Builds and shows a panel; any panel on screen goes first.
    void present(const QString& heading, const QString& message, std::vector<Button> buttons,
                 Action onClose = {}, bool progressing = false, bool releaseNotes = false);
    void dismiss();
    // Runs button `index`'s action after the panel has gone; other indices do nothing.
    void choose(int index);
    // The window's close button: the panel goes, then its close action runs.
    void closeRequested();

    UpdatePanel* panel() const { return panel_; }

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

    // The message of the updater-error panel for `error`.
    QString errorMessage(const updates::UpdateError& error) const;

private:
    void offer(const QString& version, bool informationOnly, const QUrl& infoUrl, bool critical,
               std::function<void(updates::UpdateChoice)> reply);
    void updateDownloadProgress();

    SettingsStore& settings_;
    QString productName_;
    QString installedVersion_;
    QString installedBuild_;
    UrlOpener openUrl_;
    QPointer<UpdatePanel> panel_;
    std::vector<Action> actions_;
    Action closeAction_;
    updates::DownloadProgress download_;
};

} // namespace loomia
