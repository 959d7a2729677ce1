/*
 * Runs update checks and carries at most one update session from the feed to a detached install
 * helper. A session fetches the feed and selects an item, then offers it. It then downloads the
 * archive into a staging folder beside the install folder, verifies the signature, unpacks and
 * checks the release, runs the desktop data tools one by one, offers it as ready and starts the
 * helper. Each step keeps its worker in Session and continues from that worker's finished signal;
 * endSession stops them all. Replies handed to the driver go through once(), which ties them to
 * generation_, so only the latest works, and only once.
 */
#include "updates/framework/Updater.h"

#include "updates/framework/DesktopIntegration.h"
#include "updates/framework/DetachedLaunch.h"
#include "updates/framework/Ed25519.h"
#include "updates/framework/InstallSwap.h"
#include "updates/framework/ReleaseManifest.h"
#include "updates/framework/UpdateFeed.h"

#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace loomia::updates {

// Exists only while a session runs: a null session_ means no session. phase decides whether a
// failure is shown and whether endSession may remove the staging folder. The QPointers turn null
// when their objects are deleted.
struct Updater::Session {
    bool userInitiated = false;
    Phase phase = Phase::checking;
    UpdateItem item;
    QPointer<UpdateFetch> fetch;
    QPointer<UpdateFetch> notes;
    QPointer<SignatureCheck> signatureCheck;
    QPointer<ReleaseUnpacker> unpacker;
    // The desktop data generators still to run on the unpacked release.
    QList<DesktopDataTool> desktopTools;
    QPointer<ToolRun> desktopTool;
    std::unique_ptr<QFile> archive;
    // The staging folder beside the install folder, and its lock, which the
    // helper inherits; the helper owns the folder once it was started.
    QString staging;
    std::optional<StagingLock> lock;
};

namespace {

qint64 storedNumber(const SettingsStore& settings, const char* name) {
    // A missing or non-numeric setting reads as 0.
    return std::atoll(settings.string(name).value_or("0").c_str());
}

// Stops a request without hearing from it again.
void drop(QPointer<UpdateFetch>& fetch, QObject* listener) {
    if (fetch) {
        // Disconnecting before deletion keeps an already queued finished signal from reaching the
        // listener.
        fetch->disconnect(listener);
        fetch->deleteLater();
    }
    fetch = nullptr;
}

QString newReleaseFolder(const QString& staging) {
    // The new release's folder is derived from the staging folder alone; the install-folder part
    // of the plan is left empty.
    return QString::fromStdString(InstallPlan{{}, staging.toStdString()}.newRelease().string());
}

void storeNumber(SettingsStore& settings, const char* name, qint64 value) {
    settings.set(name, std::to_string(value));
}

QString stagingArchive(const QString& staging) {
    return staging + QStringLiteral("/release-archive");
}

// Bytes a user like this one may still write in `folder`'s file system; -1 when unknown.
qint64 freeSpace(const QString& folder) {
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0) {
        return -1;
    }
    // Example: 1000 available blocks of 4096 bytes give 4,096,000 bytes.
    return qint64(space.f_bavail) * qint64(space.f_frsize);
}

} // namespace

Updater::Updater(UpdaterSetup setup, SettingsStore& settings, UpdateDriver& driver, UpdaterDelegate& delegate,
                 QObject* parent)
    : QObject(parent), setup_(std::move(setup)), settings_(settings), driver_(driver), delegate_(delegate) {
    // Single-shot: scheduleNext starts the timer again for each due check.
    schedule_.setSingleShot(true);
    connect(&schedule_, &QTimer::timeout, this, &Updater::checkForUpdatesInBackground);
}

Updater::~Updater() {
    // Once the helper runs it owns the staging folder, so an installing session is left as it is.
    if (session_ && session_->phase != Phase::installing) {
        endSession();
    }
}

bool Updater::start(UpdateError* error) {
    // A second call changes nothing and reports success.
    if (started_) {
        return true;
    }
    const auto refuse = [error](const QString& description) {
        if (error != nullptr) {
            *error = UpdateError::make(UpdateErrorCode::notConfigured, description);
        }
        return false;
    };
    // These checks run before started_ is set, so a refused start leaves the updater unable to
    // check, and start() may be tried again.
    if (!isAllowedUpdateUrl(setup_.configuration.feedUrl)) {
        return refuse(QStringLiteral("no usable update feed address is configured"));
    }
    if (setup_.configuration.publicKey.size() != 32) {
        return refuse(QStringLiteral("no valid update signing key is configured"));
    }
    if (setup_.location.root.isEmpty() || !QFileInfo(setup_.helperProgram).isExecutable()) {
        return refuse(QStringLiteral("the installation cannot be updated"));
    }
    started_ = true;
    if (acknowledgeInstalledUpdate(setup_.location.root.toStdString())) {
        driver_.showUpdateInstalledAndRelaunched(true, [] {});
    }
    // The first launch stores 1, so the permission request comes from the second launch on. It is
    // asked again on every launch until an answer stores automaticChecksKey.
    const qint64 launches = storedNumber(settings_, launchCountKey) + 1;
    storeNumber(settings_, launchCountKey, launches);
    if (!settings_.has(automaticChecksKey) && launches >= 2) {
        // Replies may outlive the updater; they then do nothing.
        driver_.showPermissionRequest(
            [self = QPointer(this), asked = true](PermissionResponse response) mutable {
                // std::exchange makes only the first reply count.
                if (self && std::exchange(asked, false)) {
                    self->setAutomaticallyChecksForUpdates(response.automaticChecks);
                }
            });
    }
    scheduleNext();
    setCanCheck(!session_);
    return true;
}

bool Updater::automaticallyChecksForUpdates() const {
    // Until the user answers, automatic checks are off.
    return settings_.boolean(automaticChecksKey).value_or(false);
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    settings_.set(automaticChecksKey, on);
    scheduleNext();
}

std::optional<qint64> Updater::secondsUntilScheduledCheck() const {
    if (!started_ || !automaticallyChecksForUpdates()) {
        return std::nullopt;
    }
    // Example: last check at 1000, an interval of 86400 and now at 2000 give 85400 seconds. With
    // no stored last check the due time lies in the past, and 0 means check at once.
    const qint64 due = storedNumber(settings_, lastCheckKey) + setup_.limits.checkInterval.count();
    return std::max<qint64>(0, due - now());
}

void Updater::scheduleNext() {
    schedule_.stop();
    if (const auto seconds = secondsUntilScheduledCheck()) {
        // The milliseconds are capped at INT_MAX, the range QTimer takes.
        schedule_.start(static_cast<int>(std::min<qint64>(*seconds * 1000, INT_MAX)));
    }
}

void Updater::checkForUpdates() {
    beginCheck(true);
}

void Updater::checkForUpdatesInBackground() {
    // A session is busy, so the background check waits one retry interval instead of being lost.
    if (session_) {
        schedule_.start(
            static_cast<int>(std::min<qint64>(setup_.limits.retryInterval.count() * 1000, INT_MAX)));
        return;
    }
    beginCheck(false);
}

void Updater::beginCheck(bool userInitiated) {
    if (!started_) {
        return;
    }
    if (session_) {
        // A user asking again during a session is shown the running session rather than a second
        // check.
        if (userInitiated) {
            driver_.showUpdateInFocus();
        }
        return;
    }
    UpdateError refusal;
    if (!delegate_.mayPerformUpdateCheck(&refusal)) {
        if (userInitiated) {
            driver_.showUpdaterError(refusal, [] {});
        } else {
            // A refused background check tries again after the retry interval; a user's own check
            // shows the refusal instead.
            schedule_.start(
                static_cast<int>(std::min<qint64>(setup_.limits.retryInterval.count() * 1000, INT_MAX)));
        }
        return;
    }
    session_ = std::make_unique<Session>();
    session_->userInitiated = userInitiated;
    // Moving the generation on makes any reply still held from before this session do nothing.
    ++generation_;
    setCanCheck(false);
    if (userInitiated) {
        // Cancelling the check ends the session and dismisses the window.
        driver_.showUserInitiatedCheck(once([this] {
            endSession();
            driver_.dismissUpdateInstallation();
        }));
    }
    const FetchLimits limits{setup_.limits.maxFeedBytes, setup_.limits.idleTimeout,
                             setup_.limits.feedTimeout};
    // With no sink, the feed body is kept in memory, bounded by maxFeedBytes.
    session_->fetch = new UpdateFetch(network_, setup_.configuration.feedUrl, limits, nullptr, this);
    connect(session_->fetch, &UpdateFetch::finished, this, &Updater::feedArrived);
}

void Updater::feedArrived(FetchOutcome outcome) {
    // deleteLater deletes only once control returns to the event loop, so the body and error text
    // below stay readable.
    UpdateFetch* fetch = session_->fetch;
    session_->fetch = nullptr;
    fetch->deleteLater();
    // The time is stored whatever the outcome, so a failing feed is next tried one check interval
    // later, not at once.
    storeNumber(settings_, lastCheckKey, now());
    scheduleNext();
    if (outcome != FetchOutcome::ok) {
        fail(UpdateError::make(UpdateErrorCode::feedFailed,
                               QStringLiteral("the update feed could not be loaded: ") + fetch->errorText()));
        return;
    }
    QString why;
    const auto items = parseUpdateFeed(fetch->body(), &why);
    if (!items) {
        fail(UpdateError::make(UpdateErrorCode::feedFailed,
                               QStringLiteral("the update feed cannot be read: ") + why));
        return;
    }
    const UpdateSelection selection = selectUpdate(*items, setup_.host);
    if (const auto* reason = std::get_if<NoUpdateReason>(&selection)) {
        // A background check that finds nothing ends silently. Only a user-initiated check reports
        // why, with the reason as an int under noUpdateReasonKey.
        if (!session_->userInitiated) {
            endSession();
            return;
        }
        UpdateError result = UpdateError::make(UpdateErrorCode::noUpdate, QStringLiteral("no update found"));
        result.userInfo.insert(QString::fromLatin1(UpdateError::noUpdateReasonKey),
                               static_cast<int>(*reason));
        driver_.showUpdateNotFound(result, once([this] { endSession(); }));
        return;
    }
    offer(std::get<UpdateItem>(selection));
}

void Updater::offer(const UpdateItem& item) {
    const QString id = releaseId(item);
    // Skip and remind-later hold back only background offers of non-critical items; a user's own
    // check or a critical item is always offered.
    if (!session_->userInitiated && !item.critical) {
        const bool skipped = settings_.string(skippedReleaseKey).value_or("") == id.toStdString();
        // Example: a dismissal at 1000 with an interval of 86400 holds this release back until
        // 87400.
        const bool remindLater = settings_.string(remindLaterReleaseKey).value_or("") == id.toStdString() &&
                                 now() < storedNumber(settings_, remindLaterUntilKey);
        if (skipped || remindLater) {
            endSession();
            return;
        }
    }
    UpdateError refusal;
    if (!delegate_.mayProceedWithUpdate(item, &refusal)) {
        fail(refusal);
        return;
    }
    session_->item = item;
    session_->phase = Phase::offered;
    driver_.showUpdateFound(item, {session_->userInitiated},
                            once<UpdateChoice>([this](UpdateChoice choice) { offerAnswered(choice); }));
    // The driver may have answered synchronously, ending or advancing the session. So the notes
    // are loaded only while the offer still stands, and only when no notes are embedded.
    if (session_ && session_->phase == Phase::offered && item.releaseNotesHtml.isEmpty() &&
        item.releaseNotesUrl.isValid()) {
        loadReleaseNotes(item);
    }
}

void Updater::loadReleaseNotes(const UpdateItem& item) {
    const FetchLimits limits{setup_.limits.maxReleaseNotesBytes, setup_.limits.idleTimeout,
                             setup_.limits.feedTimeout};
    session_->notes = new UpdateFetch(network_, item.releaseNotesUrl, limits, nullptr, this);
    connect(
        session_->notes, &UpdateFetch::finished, this, [this, fetch = session_->notes](FetchOutcome outcome) {
            fetch->deleteLater();
            if (!session_ || session_->notes != fetch) {
                return;
            }
            session_->notes = nullptr;
            if (outcome == FetchOutcome::ok) {
                // The final address after redirects goes along with the type and character set the
                // server named.
                driver_.showReleaseNotes({fetch->body(), fetch->mimeType(), fetch->charset(), fetch->url()});
            } else {
                driver_.showReleaseNotesFailed(
                    UpdateError::make(UpdateErrorCode::downloadFailed,
                                      QStringLiteral("the release notes could not be loaded")));
            }
        });
}

void Updater::offerAnswered(UpdateChoice choice) {
    // Once the offer is answered the notes are no longer wanted, whatever the choice.
    drop(session_->notes, this);
    const std::string id = releaseId(session_->item).toStdString();
    switch (choice) {
    case UpdateChoice::skip:
        settings_.set(skippedReleaseKey, id);
        endSession();
        return;
    case UpdateChoice::dismiss:
        settings_.set(remindLaterReleaseKey, id);
        // The release is held back for one check interval from now.
        storeNumber(settings_, remindLaterUntilKey, now() + setup_.limits.checkInterval.count());
        endSession();
        return;
    case UpdateChoice::install:
        // An information-only item has nothing to download, so choosing install just ends the
        // session.
        if (session_->item.informationOnly) {
            endSession();
            return;
        }
        // Nothing is downloaded for an install that would be refused.
        if (UpdateError refusal; !delegate_.mayProceedWithUpdate(session_->item, &refusal)) {
            fail(refusal);
            return;
        }
        beginDownload();
        return;
    }
    // Reached only for a choice that none of the cases above handles.
    endSession();
}

void Updater::beginDownload() {
    const UpdateItem& item = session_->item;
    // The swap renames the install folder inside its parent: both must be writable.
    const QString root = setup_.location.root;
    const QString parent = QFileInfo(root).absolutePath();
    // access() tests with the real user and group ids.
    if (::access(QFile::encodeName(root).constData(), W_OK) != 0 ||
        ::access(QFile::encodeName(parent).constData(), W_OK) != 0) {
        fail(UpdateError::make(UpdateErrorCode::installFolderNotWritable,
                               QStringLiteral("the install folder is not writable: ") + root));
        return;
    }
    // The staging folder beside the install folder, and every rename of the
    // swap, are private only where no other user can change that folder.
    if (othersCanWrite(QFile::encodeName(parent).toStdString()) ||
        othersCanWrite(QFile::encodeName(root).toStdString())) {
        fail(UpdateError::make(UpdateErrorCode::installFolderShared,
                               QStringLiteral("other users can change ") + parent +
                                   QStringLiteral(" or the install folder in it")));
        return;
    }
    // These checks create nothing and run before the staging folder is made, so an early refusal
    // leaves nothing to remove.
    if (item.length > setup_.limits.maxArchiveBytes) {
        fail(UpdateError::make(UpdateErrorCode::downloadFailed, QStringLiteral("the update is too large")));
        return;
    }
    // Unknown free space (-1) does not stop the download. Example: 500,000 bytes free for a
    // 1,000,000-byte archive fails here.
    if (const qint64 space = freeSpace(parent); space >= 0 && space < item.length) {
        fail(UpdateError::make(UpdateErrorCode::notEnoughSpace,
                               QStringLiteral("%1 has %2 bytes free, the download needs %3")
                                   .arg(parent)
                                   .arg(space)
                                   .arg(item.length)));
        return;
    }
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') +
                                           QString::fromUtf8(stagingPrefix.data(), stagingPrefix.size()) +
                                           QStringLiteral("XXXXXX"));
    // mkdtemp replaces the XXXXXX in pattern in place and creates the folder for its owner only,
    // so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail(UpdateError::make(UpdateErrorCode::installFolderNotWritable,
                               QStringLiteral("no staging folder can be made beside ") + root));
        return;
    }
    session_->staging = QFile::decodeName(pattern);
    // The staging folder is recorded before the lock is tried, so even if locking fails,
    // endSession still removes the folder.
    session_->lock = StagingLock::create({root.toStdString(), session_->staging.toStdString()});
    if (!session_->lock) {
        fail(UpdateError::make(UpdateErrorCode::installFolderNotWritable,
                               QStringLiteral("the staging folder cannot be locked: ") + session_->staging));
        return;
    }
    session_->archive = std::make_unique<QFile>(stagingArchive(session_->staging));
    // NewOnly refuses an existing file, so the archive is always a file this session created.
    if (!session_->archive->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(UpdateError::make(UpdateErrorCode::installFolderNotWritable, session_->archive->errorString()));
        return;
    }
    session_->phase = Phase::downloading;
    driver_.showDownloadStarted(once([this] {
        endSession();
        driver_.dismissUpdateInstallation();
    }));
    driver_.showDownloadExpectedLength(static_cast<std::uint64_t>(item.length));
    // One byte more than announced is already a damaged download.
    const FetchLimits limits{item.length, setup_.limits.idleTimeout, setup_.limits.downloadTimeout};
    // The fetch writes straight into the archive file, so the download is never held in memory.
    session_->fetch = new UpdateFetch(network_, item.downloadUrl, limits, session_->archive.get(), this);
    connect(session_->fetch, &UpdateFetch::received, this,
            [this](qint64 bytes) { driver_.showDownloadReceivedData(static_cast<std::uint64_t>(bytes)); });
    connect(session_->fetch, &UpdateFetch::finished, this, &Updater::downloaded);
}

void Updater::downloaded(FetchOutcome outcome) {
    UpdateFetch* fetch = session_->fetch;
    session_->fetch = nullptr;
    fetch->deleteLater();
    // The file is closed before the signature check reads it by name.
    session_->archive->close();
    const UpdateItem& item = session_->item;
    // Example: with a length of 1000, a 1001st byte ends the fetch as tooLarge, and a 999-byte
    // body ends ok with the wrong count; both count as a damaged download.
    if (outcome == FetchOutcome::tooLarge ||
        (outcome == FetchOutcome::ok && fetch->receivedBytes() != item.length)) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged,
                               QStringLiteral("the download does not have the announced length")));
        return;
    }
    if (outcome != FetchOutcome::ok) {
        fail(UpdateError::make(UpdateErrorCode::downloadFailed,
                               QStringLiteral("the update could not be downloaded: ") + fetch->errorText()));
        return;
    }
    session_->phase = Phase::extracting;
    driver_.showExtractionStarted();
    // Nothing is unpacked before the signature holds.
    SignatureCheck::Verify verify = setup_.verifySignature;
    // Without an injected check, the archive is verified with verifyEd25519File against the
    // configured 32-byte key.
    if (!verify) {
        verify = [](const QByteArray& key, const QByteArray& signature, const QString& file) {
            return verifyEd25519File(key, signature, file);
        };
    }
    session_->signatureCheck = new SignatureCheck(std::move(verify), setup_.configuration.publicKey,
                                                  item.signature, session_->archive->fileName(), this);
    connect(session_->signatureCheck, &SignatureCheck::finished, this, &Updater::verified);
}

void Updater::verified(bool valid) {
    session_->signatureCheck->deleteLater();
    session_->signatureCheck = nullptr;
    const UpdateItem& item = session_->item;
    if (!valid) {
        // An item with no signature fails here as well, with its own message.
        fail(UpdateError::make(UpdateErrorCode::signatureInvalid,
                               item.signature.isEmpty() ? QStringLiteral("the update is not signed")
                                                        : QStringLiteral("the update's signature is wrong")));
        return;
    }
    const UnpackLimits limits{setup_.limits.maxUnpackedBytes, setup_.limits.maxUnpackedItems,
                              setup_.limits.unpackTimeout};
    // The archive unpacks into the new release folder inside the staging folder, bounded by the
    // unpack limits.
    session_->unpacker = new ReleaseUnpacker(setup_.unpackTool, session_->archive->fileName(),
                                             newReleaseFolder(session_->staging), limits, this);
    connect(session_->unpacker, &ReleaseUnpacker::progress, this,
            [this](double fraction) { driver_.showExtractionProgress(fraction); });
    connect(session_->unpacker, &ReleaseUnpacker::finished, this, &Updater::unpacked);
    session_->unpacker->start();
}

void Updater::unpacked(UnpackOutcome outcome, const QString& message) {
    session_->unpacker->deleteLater();
    session_->unpacker = nullptr;
    // Lack of space gets its own error code; any other unpack failure counts as a damaged
    // download.
    if (outcome == UnpackOutcome::noSpace) {
        fail(UpdateError::make(UpdateErrorCode::notEnoughSpace, message));
        return;
    }
    if (outcome != UnpackOutcome::unpacked) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged, message));
        return;
    }
    const QString release = newReleaseFolder(session_->staging);
    // A release that could not run as this install folder would never
    // acknowledge: it would be installed only to be rolled back.
    if (const QString problem = selfContainedProblem(release); !problem.isEmpty()) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged,
                               QStringLiteral("the release cannot be installed: ") + problem));
        return;
    }
    // The program must exist under the same relative name it has in the install folder.
    if (!QFileInfo(release + QLatin1Char('/') + setup_.location.program).isExecutable()) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged,
                               QStringLiteral("the release holds no program ") + setup_.location.program));
        return;
    }
    // The feed is not signed; the manifest inside the release is.  The
    // release must be the one offered, and newer than the installed one.
    const UpdateItem& item = session_->item;
    const auto manifest = ReleaseManifest::load(release);
    if (!manifest) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged,
                               QStringLiteral("the release does not say which release it is")));
        return;
    }
    // Both version and build must equal the offered ones, so a feed pointing at a different signed
    // release is refused here.
    if (manifest->version != item.version || manifest->build != item.build) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged,
                               QStringLiteral("the release is %1 (build %2), not the offered %3 (build %4)")
                                   .arg(manifest->version, manifest->build, item.version, item.build)));
        return;
    }
    // Compared with the installed release, so a signed older release cannot be installed.
    if (compareReleases(manifest->version, manifest->build, setup_.host.version, setup_.host.build) <= 0) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged,
                               QStringLiteral("the release %1 (build %2) is not newer than the installed one")
                                   .arg(manifest->version, manifest->build)));
        return;
    }
    // The archive is deleted only after the release passes every check; after an earlier failure,
    // endSession removes it along with the staging folder.
    QFile::remove(session_->archive->fileName());
    // The launcher and the desktop data follow the install folder.
    QString error;
    if (!pointLauncherAt(release, setup_.location.root + QLatin1Char('/') + setup_.location.program, error)) {
        fail(UpdateError::make(UpdateErrorCode::downloadDamaged, error));
        return;
    }
    // The tools are queued here; adaptRelease runs them one at a time.
    session_->desktopTools = desktopDataTools(setup_.location.root, release);
    adaptRelease();
}

void Updater::adaptRelease() {
    if (session_->desktopTool) {
        // The previous tool's object is released before the next one starts.
        session_->desktopTool->deleteLater();
        session_->desktopTool = nullptr;
    }
    if (session_->desktopTools.isEmpty()) {
        showReady();
        return;
    }
    const DesktopDataTool tool = session_->desktopTools.takeFirst();
    session_->desktopTool = new ToolRun(tool.program, tool.arguments, {}, this);
    connect(session_->desktopTool, &ToolRun::finished, this, [this, tool](int status) {
        if (status != 0) {
            // The release works without them; the file manager only offers it less.
            qWarning("updater: %s did not finish (%d); the new release goes without its data",
                     qPrintable(tool.program), status);
        }
        // The next tool runs whatever this one's status was; the chain ends in showReady.
        adaptRelease();
    });
    session_->desktopTool->start();
}

void Updater::showReady() {
    session_->phase = Phase::ready;
    // The window's reply comes back through readyAnswered.
    driver_.showReadyToInstall(once<UpdateChoice>([this](UpdateChoice choice) { readyAnswered(choice); }));
}

void Updater::readyAnswered(UpdateChoice choice) {
    if (choice != UpdateChoice::install) {
        endSession();
        return;
    }
    // Refused now (a job started meanwhile): the release stays ready, and
    // the window offers it again once the refusal is acknowledged.
    if (UpdateError refusal; !delegate_.mayProceedWithUpdate(session_->item, &refusal)) {
        // The reply offers the same ready release again, reusing the same staging folder.
        driver_.showUpdaterError(refusal, once([this] { showReady(); }));
        return;
    }
    install();
}

void Updater::install() {
    // The helper gets this process's id, both folders, the program to relaunch, the lock
    // descriptor's number and its two timeouts.
    const std::vector<std::string> arguments = {"--pid",
                                                std::to_string(setup_.processId),
                                                "--install-folder",
                                                QFile::encodeName(setup_.location.root).toStdString(),
                                                "--staging",
                                                QFile::encodeName(session_->staging).toStdString(),
                                                "--relaunch",
                                                QFile::encodeName(setup_.location.program).toStdString(),
                                                "--lock-descriptor",
                                                std::to_string(handedOverDescriptor),
                                                "--quit-timeout",
                                                std::to_string(setup_.limits.helperQuitTimeoutSeconds),
                                                "--start-timeout",
                                                std::to_string(setup_.limits.helperStartTimeoutSeconds)};
    std::string message;
    // The lock's descriptor goes to launchDetached together with its number handedOverDescriptor
    // in the arguments, so the helper can find the inherited lock.
    if (!launchDetached(QFile::encodeName(setup_.helperProgram).toStdString(), arguments,
                        session_->lock->descriptor(), message)) {
        fail(UpdateError::make(UpdateErrorCode::installFailed,
                               QStringLiteral("the update helper cannot start: ") +
                                   QString::fromStdString(message)));
        return;
    }
    // From here on the staging folder is the helper's, and this session never ends.
    session_->phase = Phase::installing;
    // The QPointer guard makes quit do nothing once the updater is gone, whichever of the two
    // calls comes second.
    const auto quit = [self = QPointer(this)] {
        if (self && self->setup_.quitApplication) {
            self->setup_.quitApplication();
        }
    };
    driver_.showInstalling(false, quit);
    // After the reply has returned to the window that sent it.
    QMetaObject::invokeMethod(this, quit, Qt::QueuedConnection);
}

void Updater::fail(const UpdateError& error) {
    // Only errors of the updater's own domain are logged; a delegate's refusal may carry another
    // domain.
    if (error.domain == QLatin1String(UpdateError::updaterDomain)) {
        qWarning("updater: error %d: %s", error.code, qPrintable(error.description()));
    }
    // A failure during a background check stays silent. Once the user asked, or an offer was
    // shown, the error is shown too.
    const bool userSees = session_->userInitiated || session_->phase != Phase::checking;
    // The session ends first, so checking is possible again while the error is on screen.
    endSession();
    if (userSees) {
        driver_.showUpdaterError(error, [] {});
    }
}

void Updater::endSession() {
    if (!session_) {
        return;
    }
    // session_ is emptied first, so anything called during teardown sees no session and returns.
    std::unique_ptr<Session> session = std::move(session_);
    // Moving the generation on makes every reply still held by the driver do nothing.
    ++generation_;
    drop(session->fetch, this);
    drop(session->notes, this);
    if (session->signatureCheck) {
        session->signatureCheck->disconnect(this);
        session->signatureCheck->deleteLater();
    }
    // Their tools end now, before the staging folder goes.
    if (session->unpacker) {
        session->unpacker->disconnect(this);
        session->unpacker->stop();
        session->unpacker->deleteLater();
    }
    if (session->desktopTool) {
        session->desktopTool->disconnect(this);
        session->desktopTool->kill();
        session->desktopTool->deleteLater();
    }
    session->archive.reset();
    if (!session->staging.isEmpty() && session->phase != Phase::installing) {
        // The folder is removed only while this process owns it; once the helper has started, the
        // helper owns it.
        removeStagingFolder(QFile::encodeName(session->staging).toStdString());
    }
    // Checking becomes possible again only if start() succeeded.
    setCanCheck(started_);
}

std::function<void()> Updater::once(std::function<void()> action) {
    // Every reply handed out replaces the one before: only the window on
    // screen can answer.
    return [this, self = QPointer(this), generation = ++generation_, action = std::move(action)] {
        if (self && session_ && generation_ == generation) {
            // The session's generation moves on, so a second call does nothing.
            ++generation_;
            action();
        }
    };
}

template <class T> std::function<void(T)> Updater::once(std::function<void(T)> action) {
    // The same rule holds for replies that carry a value, such as an UpdateChoice.
    return [this, self = QPointer(this), generation = ++generation_, action = std::move(action)](T value) {
        if (self && session_ && generation_ == generation) {
            ++generation_;
            action(value);
        }
    };
}

void Updater::setCanCheck(bool value) {
    // The signal fires only on a real change.
    if (canCheck_ != value) {
        canCheck_ = value;
        Q_EMIT canCheckForUpdatesChanged(value);
    }
}

qint64 Updater::now() const {
    // An injected clock replaces the wall clock; both count seconds since the epoch.
    return setup_.now ? setup_.now() : QDateTime::currentSecsSinceEpoch();
}

QString Updater::releaseId(const UpdateItem& item) const {
    // Example: version "1.5" and build "27" give "1.5/27", the text stored for skipped and
    // remind-later releases.
    return item.version + QLatin1Char('/') + item.build;
}

} // namespace loomia::updates
