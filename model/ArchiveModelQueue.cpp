// Starting, running and stopping the queue of ArchiveModel.
#include "model/ArchiveModel.h"

#include "engine/volumes/ArchiveInputs.h"
#include "model/DestinationSettings.h"
#include "model/FailureText.h"
#include "model/QueueRules.h"
#include "model/QueueRunner.h"

#include <unistd.h>

namespace loomia {

namespace {

// Thrown by queueRequests when the current mode has no destination folder set.
constexpr const char* noDestination = "Bitte zuerst einen Zielordner auswählen.";

// An error while checking counts as absent, so an item whose status cannot be read is not treated
// as existing here.
bool itemExists(const std::filesystem::path& item) {
    std::error_code error;
    return std::filesystem::exists(item, error);
}

} // namespace

ArchiveModel::~ArchiveModel() {
    // From here on a worker's updates are dropped instead of queued for a
    // main queue that may go with the application.
    postGate_->close();
    stopRun();
    // A worker waiting for a password is released with no answer, which
    // ends its run.  No observer is told: the model is going away.
    PasswordCompletion question = std::move(passwordCompletion_);
    question.decline();
    // The worker is waited for, at most five seconds, only after its engine has been cancelled and
    // its question declined.
    worker_.finish(std::chrono::seconds(5));
    // The password kept for a listed archive is overwritten before the model's memory goes.
    wipePassword(listedPassword_);
}

// Runs the current mode on the selected files. It checks access, builds the requests, resets what
// is shown and hands the job to a worker. It does nothing while busy or with no files. Any failure
// found before launch is shown as the error, and nothing is launched.
void ArchiveModel::start() {
    if (busy || files.get().empty()) {
        return;
    }
    // A permission problem opens the file-access prompt in place of a run.
    if (!locationsReachable()) {
        return;
    }
    if (mode.get() == Mode::list) {
        clearListing();
    }
    const ArchiveAction action = archiveAction(mode.get());
    // A pack format that cannot encrypt gets an empty password, so a typed one is not passed on.
    // Unpack and list always pass the typed password.
    std::string jobPassword =
        mode.get() == Mode::pack && !canEncrypt(format.get()) ? std::string() : password.get();
    // The local copy of the password is wiped when start() returns, on every path out.
    const WipedOnExit wipedJobPassword(jobPassword);

    std::vector<ArchiveRequest> requests;
    try {
        requests = queueRequests(action, jobPassword);
    } catch (const std::exception& failure) {
        error.set(failureText(failure));
        return;
    }
    if (requests.empty()) {
        // Only relative paths, which are no file locations: nothing to run.
        return;
    }
    // Without the engine's resource files, no engine can be made.
    if (!engineResources_) {
        error.set("Programmdateien fehlen.");
        return;
    }
    auto newEngine = std::make_shared<ArchiveEngine>(*engineResources_);
    // Worked out before resetForRun, from the selection that queueRequests may have just replaced.
    std::optional<std::vector<Path>> trashList = inputsToTrash(action, requests);
    // resetForRun reads requests.front(), which the emptiness check above makes valid.
    resetForRun(requests, newEngine);
    // trash records whether inputs go to the bin, and trashList then holds them; when nothing is
    // to be trashed the list is empty.
    launchRun({.password = jobPassword,
               .requests = std::move(requests),
               .engine = std::move(newEngine),
               .action = action,
               .trash = trashList.has_value(),
               .trashList = std::move(trashList).value_or(std::vector<Path>())});
}

// Checks each selected file, and the destination folder for pack and unpack. A permission error
// while reading a status, an existing file that cannot be read, or an existing destination that
// cannot be written opens the prompt for that item and returns false. Missing items pass here and
// fail later.
bool ArchiveModel::locationsReachable() {
    const bool packOrUnpack = mode.get() == Mode::pack || mode.get() == Mode::unpack;
    std::vector<Path> locations = files.get();
    if (packOrUnpack && destinationFolder()) {
        locations.push_back(*destinationFolder());
    }
    for (const Path& location : locations) {
        std::error_code statusError;
        static_cast<void>(std::filesystem::status(location, statusError));
        if (statusError && FileAccessPermissionPrompt::isPermissionError(statusError)) {
            requestFileAccess(location);
            return false;
        }
    }
    for (const Path& file : files.get()) {
        if (itemExists(file) && ::access(file.c_str(), R_OK) != 0) {
            requestFileAccess(file);
            return false;
        }
    }
    if (packOrUnpack && destinationFolder() && itemExists(*destinationFolder()) &&
        ::access(destinationFolder()->c_str(), W_OK) != 0) {
        requestFileAccess(*destinationFolder());
        return false;
    }
    return true;
}

// Builds the run's requests, or throws with a German message. Pack gives one request holding all
// the files. Unpack gives one request per archive, each going into its own folder under the
// destination. List gives one request with no destination.
std::vector<ArchiveRequest> ArchiveModel::queueRequests(ArchiveAction action,
                                                        const std::string& jobPassword) {
    std::vector<ArchiveRequest> requests;
    if (mode.get() == Mode::pack) {
        std::optional<std::string> volume =
            QueueRules::volumeSize(format.get(), split.get(), customSize.get(), unit.get());
        QueueRules::checkPassword(format.get(), jobPassword);
        if (!packDestination.get()) {
            throw ArchiveFailure(noDestination);
        }
        DestinationSettings::validate(*packDestination.get());
        // An empty typed name falls back to the suggested one.
        const std::string name = archiveName.get().empty() ? suggestedName() : archiveName.get();
        const Path archive =
            DestinationSettings::archiveURL(*packDestination.get(), name, fileExtension(format.get()));
        // Saving the archive inside a folder being packed would add the archive to itself.
        if (QueueRules::isInsideSourceFolder(archive, files.get())) {
            throw ArchiveFailure("Bitte das Archiv außerhalb des ausgewählten Quellordners speichern.");
        }
        requests.push_back({.action = action,
                            .format = format.get(),
                            .files = files.get(),
                            .destination = archive,
                            .password = jobPassword,
                            .volume = std::move(volume),
                            .compression = static_cast<int>(compression.get())});
    } else if (mode.get() == Mode::unpack) {
        if (!unpackDestination.get()) {
            throw ArchiveFailure(noDestination);
        }
        DestinationSettings::validate(*unpackDestination.get());
        // The selection is replaced with the result of uniqueArchives. The queue and any later
        // retry of failures then refer to that list.
        files.set(ArchiveInputs::uniqueArchives(files.get()));
        for (const Path& file : files.get()) {
            requests.push_back(
                {.action = action,
                 .files = {file},
                 .destination = ArchiveInputs::extractionDestination(file, *unpackDestination.get()),
                 .password = jobPassword});
        }
    } else {
        requests.push_back({.action = action, .files = files.get(), .password = jobPassword});
    }
    return requests;
}

// Pack trashes the selected files. Unpack trashes every part CompletedInputs::archiveParts gives
// for each request's archive. Any other case returns nullopt, which means nothing is trashed.
std::optional<std::vector<ArchiveModel::Path>>
ArchiveModel::inputsToTrash(ArchiveAction action, const std::vector<ArchiveRequest>& requests) const {
    if (action == ArchiveAction::pack && trashAfterPacking) {
        return files.get();
    }
    if (action == ArchiveAction::unpack && trashAfterUnpacking) {
        std::vector<Path> trashList;
        for (const ArchiveRequest& request : requests) {
            const std::vector<Path> parts = CompletedInputs::archiveParts(request.files.front());
            trashList.insert(trashList.end(), parts.begin(), parts.end());
        }
        return trashList;
    }
    return std::nullopt;
}

// Prepares the display for a new run. It makes one waiting item per request, using the request's
// index as its id, clears the counters and sets busy. It keeps the engine so that stopRun can
// reach it. Pack and unpack switch to the compact window.
void ArchiveModel::resetForRun(const std::vector<ArchiveRequest>& requests,
                               std::shared_ptr<ArchiveEngine> runEngine) {
    std::vector<ArchiveQueueItem> items;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        items.push_back({.id = static_cast<std::int64_t>(i), .archive = requests[i].files.front()});
    }
    queue.set(std::move(items));

    currentEntry.set("");
    completedEntries.set(0);
    expectedEntries.set(0);
    jobFraction.set(std::nullopt);
    engine_ = std::move(runEngine);
    busy.set(true);
    cancelled_ = false;
    error.set(std::nullopt);
    result.set(std::nullopt);
    fraction.set(std::nullopt);
    // Positions are shown counted from 1, the same way queueItemStarted sets them.
    currentIndex.set(1);
    totalArchives.set(static_cast<std::int64_t>(requests.size()));
    currentArchive.set(requests.front().files.front().filename().string());
    log.set(heading);
    status.set(std::string(rawValue(mode.get())) + " läuft …");

    if (mode.get() == Mode::pack || mode.get() == Mode::unpack) {
        compactMode.set(true);
        callIfSet(onShowCompact);
    }
}

// Makes one password question per request, in request order, before the job is moved to the
// worker.
void ArchiveModel::launchRun(QueueJob job) {
    WorkerLink link = workerLink();
    for (const ArchiveRequest& request : job.requests) {
        job.questions.push_back(passwordQuestion(request.files.front()));
    }
    worker_.launch([job = std::move(job), link]() mutable { QueueRunner::run(std::move(job), link); });
}

// After the engine is cancelled, any open password question is answered with none, so the worker
// waiting on it returns.
void ArchiveModel::cancel() {
    stopRun();
    if (passwordRequired) {
        finishPasswordEntry(true);
    }
}

// cancelled_ is set first, so that beginPasswordEntry and queueEnded see the cancel even when
// there is no engine.
void ArchiveModel::stopRun() {
    cancelled_ = true;
    if (engine_) {
        engine_->cancel();
    }
}

// Cancels a running job, then waits at most limit for the worker.
void ArchiveModel::shutdown(std::chrono::milliseconds limit) {
    if (busy) {
        cancel();
    }
    worker_.finish(limit);
}

} // namespace loomia
