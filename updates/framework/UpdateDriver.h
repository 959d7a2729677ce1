#pragma once

#include "updates/framework/UpdateError.h"
#include "updates/framework/UpdateItem.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

namespace loomia::updates {

// The user's answer to an offered update or to a download ready to install.
// The numbers are fixed.
enum class UpdateChoice : int {
    // Offered update: never offer this version again in scheduled checks.
    // Ready to install: do not install now; the download is discarded.
    skip = 0,
    // Offered update: download and prepare it.  Ready to install: quit,
    // swap the install folder and relaunch.
    install = 1,
    // Offered update: remind me later (no scheduled offer of it for a day).
    dismiss = 2,
};

// The answer to the permission request.
struct PermissionResponse {
    bool automaticChecks = false;
    // Kept for the shape of the answer; this updater never sends a profile.
    bool sendSystemProfile = false;
};

// What the offer request knows about the check that found the update.
struct UpdateFoundState {
    bool userInitiated = false;
};

// Release notes loaded from the item's release-notes address.
struct ReleaseNotes {
    QByteArray data;
    // Empty when the server named none (then treat as "text/html").
    QString mimeType;
    // Empty when the server named none (then treat as "utf-8").
    QString textEncoding;
    // The address the notes came from (base for relative links).
    QUrl url;
};

// The updater's whole user interface.  The updater calls these requests on
// the main thread, in the order of an update's life; every callback and
// reply it hands over must be called on the main thread too, at most once
// (later calls are ignored).  A request that shows a window replaces the
// window of the previous request.
class UpdateDriver {
public:
    using Callback = std::function<void()>;

    virtual ~UpdateDriver() = default;

    // May the updater check automatically once a day?  Asked on the second
    // launch while the user has not decided.
    virtual void showPermissionRequest(std::function<void(PermissionResponse)> reply) = 0;

    // A check the user started is running; `cancel` stops it (nothing else
    // is shown afterwards).
    virtual void showUserInitiatedCheck(Callback cancel) = 0;

    // An update was found.  The reply decides (see UpdateChoice).  An
    // information-only item cannot be installed: its "more information"
    // button opens item.informationUrl and replies dismiss.  The embedded
    // notes are in item.releaseNotesHtml; otherwise one of the two
    // release-notes requests below follows when the item has an address.
    virtual void showUpdateFound(const UpdateItem& item, UpdateFoundState state,
                                 std::function<void(UpdateChoice)> reply) = 0;
    virtual void showReleaseNotes(const ReleaseNotes& notes) = 0;
    virtual void showReleaseNotesFailed(const UpdateError& error) = 0;

    // A check found nothing to install.  The reason is the integer under
    // UpdateError::noUpdateReasonKey in error.userInfo (NoUpdateReason).
    // `acknowledge` ends the check.
    virtual void showUpdateNotFound(const UpdateError& error, Callback acknowledge) = 0;

    // Something failed, or the delegate refused (then error.domain is the
    // delegate's own).  `acknowledge` ends the session.
    virtual void showUpdaterError(const UpdateError& error, Callback acknowledge) = 0;

    // The download: started (with `cancel`), its expected length (0 while
    // unknown), then every piece received.  See DownloadProgress.
    virtual void showDownloadStarted(Callback cancel) = 0;
    virtual void showDownloadExpectedLength(std::uint64_t bytes) = 0;
    virtual void showDownloadReceivedData(std::uint64_t bytes) = 0;

    // The signature check and unpacking; progress is a fraction (clamp it,
    // see clampedFraction).  Cannot be cancelled.
    virtual void showExtractionStarted() = 0;
    virtual void showExtractionProgress(double fraction) = 0;

    // The update is unpacked and verified.  install quits Loomia, swaps the
    // install folder and relaunches; skip (and dismiss) discard the download.
    virtual void showReadyToInstall(std::function<void(UpdateChoice)> reply) = 0;

    // The helper waits for Loomia to quit.  While `applicationTerminated`
    // is false, `retryTerminatingApplication` asks Loomia to quit again.
    virtual void showInstalling(bool applicationTerminated, Callback retryTerminatingApplication) = 0;

    // This (relaunched) Loomia acknowledged the update it was installed by.
    virtual void showUpdateInstalledAndRelaunched(bool relaunched, Callback acknowledge) = 0;

    // Close whatever the updater showed (a cancelled check or download).
    virtual void dismissUpdateInstallation() = 0;

    // The user asked again while a session is running: bring its window to the front.
    virtual void showUpdateInFocus() = 0;
};

} // namespace loomia::updates
