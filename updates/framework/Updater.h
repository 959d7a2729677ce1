#pragma once

#include "updates/framework/InstallLocation.h"
#include "updates/framework/ReleaseUnpacker.h"
#include "updates/framework/SignatureCheck.h"
#include "updates/framework/UpdateDriver.h"
#include "updates/framework/UpdateFetch.h"
#include "updates/framework/UpdateSelection.h"
#include "updates/framework/UpdaterDelegate.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QFile;

namespace loomia {
class SettingsStore;
}

namespace loomia::updates {

// Time-outs and size limits of every request, and the schedule.
struct UpdaterLimits {
    qint64 maxFeedBytes = 1 << 20;
    qint64 maxReleaseNotesBytes = 1 << 20;
    qint64 maxArchiveBytes = qint64(1) << 30;
    // No data for this long ends any request.
    std::chrono::milliseconds idleTimeout{30000};
    // Whole-request bounds.
    std::chrono::milliseconds feedTimeout{60000};
    std::chrono::milliseconds downloadTimeout{std::chrono::minutes(30)};
    // Checking and unpacking the archive, and how large the release may be unpacked.
    std::chrono::milliseconds unpackTimeout{std::chrono::minutes(10)};
    qint64 maxUnpackedBytes = qint64(2) << 30;
    qint64 maxUnpackedItems = 100000;
    // Scheduled checks; a scheduled check refused by the delegate is retried sooner.
    std::chrono::seconds checkInterval{std::chrono::hours(24)};
    std::chrono::seconds retryInterval{std::chrono::hours(1)};
    // Handed to the helper: how long it waits for Loomia to quit and for
    // the relaunched Loomia to acknowledge.
    int helperQuitTimeoutSeconds = 300;
    int helperStartTimeoutSeconds = 120;
};

// Everything the updater needs to know about the installation it updates.
struct UpdaterSetup {
    UpdaterConfiguration configuration;
    HostVersion host;
    InstallLocation location;
    // loomia-update-helper, started when the user installs.
    QString helperProgram;
    // The program that unpacks release archives.
    QString unpackTool = QStringLiteral("bsdtar");
    // Checks a downloaded archive's signature (on a thread of its own).
    SignatureCheck::Verify verifySignature;
    // The process the helper waits for before it swaps (Loomia itself).
    qint64 processId = 0;
    // Asks Loomia to quit so the helper can install; called again by the
    // installing request's retry.
    std::function<void()> quitApplication;
    // Seconds since the epoch (tests move time).
    std::function<qint64()> now;
    UpdaterLimits limits;
};

// The updater: checks the feed (by schedule or when asked), offers what it
// finds through the driver, downloads, verifies and unpacks the release next
// to the install folder and hands it to the helper.  Main thread only.
//
// Its own state lives in the settings store under the keys below.
class Updater : public QObject {
    Q_OBJECT
public:
    static constexpr const char* automaticChecksKey = "updateAutomaticChecks";
    static constexpr const char* lastCheckKey = "updateLastCheck";
    static constexpr const char* skippedReleaseKey = "updateSkippedRelease";
    static constexpr const char* remindLaterReleaseKey = "updateRemindLaterRelease";
    static constexpr const char* remindLaterUntilKey = "updateRemindLaterUntil";
    static constexpr const char* launchCountKey = "updateLaunchCount";

    Updater(UpdaterSetup setup, SettingsStore& settings, UpdateDriver& driver, UpdaterDelegate& delegate,
            QObject* parent = nullptr);
    ~Updater() override;

    // Validates the setup, acknowledges an update this launch was installed
    // by, counts the launch, asks for permission on the second launch while
    // the user has not decided, and schedules checks.  False (with `error`)
    // when the setup lacks a feed address, a valid key or an install folder.
    bool start(UpdateError* error);
    bool started() const { return started_; }

    // The user-started check.  While a session runs it only brings that
    // session's window to the front.
    void checkForUpdates();
    // The scheduled check (also run by the timer).  Silent unless it finds
    // an update to offer.
    void checkForUpdatesInBackground();

    // True while started and nothing runs.
    bool canCheckForUpdates() const { return canCheck_; }

    bool automaticallyChecksForUpdates() const;
    // Stores the choice and reschedules.
    void setAutomaticallyChecksForUpdates(bool on);

    // Seconds until the next scheduled check, none when none is scheduled.
    std::optional<qint64> secondsUntilScheduledCheck() const;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    enum class Phase { checking, offered, downloading, extracting, ready, installing };
    struct Session;

    void beginCheck(bool userInitiated);
    void feedArrived(FetchOutcome outcome);
    void offer(const UpdateItem& item);
    void loadReleaseNotes(const UpdateItem& item);
    void offerAnswered(UpdateChoice choice);
    void beginDownload();
    void downloaded(FetchOutcome outcome);
    void verified(bool valid);
    void unpacked(UnpackOutcome outcome, const QString& message);
    void adaptRelease();
    void showReady();
    void readyAnswered(UpdateChoice choice);
    void install();

    // Fails the running session: shows the error (when the user is part of
    // the session) and removes everything it downloaded or unpacked.
    void fail(const UpdateError& error);
    void endSession();
    // Wraps a reply so it acts at most once and only for the session that
    // is running now.
    std::function<void()> once(std::function<void()> action);
    template <class T> std::function<void(T)> once(std::function<void(T)> action);

    void scheduleNext();
    void setCanCheck(bool value);
    qint64 now() const;
    QString releaseId(const UpdateItem& item) const;

    UpdaterSetup setup_;
    SettingsStore& settings_;
    UpdateDriver& driver_;
    UpdaterDelegate& delegate_;
    QNetworkAccessManager network_;
    QTimer schedule_;
    std::unique_ptr<Session> session_;
    quint64 generation_ = 0;
    bool started_ = false;
    bool canCheck_ = false;
};

} // namespace loomia::updates
