#pragma once

#include "updates/framework/UpdateDriver.h"

namespace loomia {

// A driver without windows: it never decides for the user.  It leaves the
// permission request unanswered (so it is asked again), answers an offer
// with "remind me later" and a finished download with "not now", and
// acknowledges results and errors.  Serves until a windowed driver is given.
class HeadlessUpdateDriver final : public updates::UpdateDriver {
public:
    void showPermissionRequest(std::function<void(updates::PermissionResponse)>) override {}
    void showUserInitiatedCheck(Callback) override {}
    void showUpdateFound(const updates::UpdateItem&, updates::UpdateFoundState,
                         std::function<void(updates::UpdateChoice)> reply) override {
        reply(updates::UpdateChoice::dismiss);
    }
    void showReleaseNotes(const updates::ReleaseNotes&) override {}
    void showReleaseNotesFailed(const updates::UpdateError&) override {}
    void showUpdateNotFound(const updates::UpdateError&, Callback acknowledge) override { acknowledge(); }
    void showUpdaterError(const updates::UpdateError&, Callback acknowledge) override { acknowledge(); }
    void showDownloadStarted(Callback) override {}
    void showDownloadExpectedLength(std::uint64_t) override {}
    void showDownloadReceivedData(std::uint64_t) override {}
    void showExtractionStarted() override {}
    void showExtractionProgress(double) override {}
    void showReadyToInstall(std::function<void(updates::UpdateChoice)> reply) override {
        reply(updates::UpdateChoice::skip);
    }
    void showInstalling(bool, Callback) override {}
    void showUpdateInstalledAndRelaunched(bool, Callback acknowledge) override { acknowledge(); }
    void dismissUpdateInstallation() override {}
    void showUpdateInFocus() override {}
};

} // namespace loomia
