#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveEntry.h"
#include "engine/ArchiveFailure.h"
#include "engine/ArchiveFormat.h"
#include "engine/volumes/CompletedInputs.h"
#include "model/ArchiveCompletionActions.h"
#include "model/ArchiveQueueItem.h"
#include "model/FileAccessPermissionPrompt.h"
#include "model/JobLog.h"
#include "model/Mode.h"
#include "model/Observable.h"
#include "model/PasswordCompletion.h"
#include "model/PostGate.h"
#include "model/QueueWorker.h"
#include "platform/AlertPresenter.h"
#include "platform/DesktopServices.h"
#include "platform/FileDialogs.h"
#include "platform/MainQueue.h"
#include "platform/SettingsStore.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// What the model reaches of the platform.  All of them outlive the model.
struct ArchiveModelServices {
    MainQueue& mainQueue;
    FileDialogs& dialogs;
    AlertPresenter& alerts;
    DesktopServices& desktop;
    std::function<std::chrono::system_clock::time_point()> clock = [] {
        return std::chrono::system_clock::now();
    };
    // Moves one finished input to the Trash, throwing when it cannot; never
    // deletes.  The application passes the desktop Trash, tests a recorder.
    // Without one every move fails, so nothing is lost silently.
    CompletedInputs::Recycle recycle = [](const std::filesystem::path&) {
        throw ArchiveFailure("Der Papierkorb ist nicht verfügbar.");
    };
};

struct QueueJob;
struct QueueOutcome;

// The application's one observable state: persisted settings, the inputs
// and options of the next job, the queue and progress of the running one,
// status, error and log, the password entry of the compact window, and the
// callbacks through which it asks the coordinator to act.
//
// Main thread only.  The model is shared-owned: work that runs elsewhere
// reaches it through blocks on the main queue that hold it weakly, so a
// block that arrives after the model went away does nothing.
class ArchiveModel : public std::enable_shared_from_this<ArchiveModel> {
    struct Token {};

public:
    using Path = std::filesystem::path;
    using TimePoint = std::chrono::system_clock::time_point;

    // Reads every setting and both destinations without writing a setting
    // back, and restores the last log (written back only when cleaning
    // changed it).  `logURL` defaults to defaultLogURL().
    static std::shared_ptr<ArchiveModel> create(SettingsStore& defaults, std::optional<Path> resources,
                                                std::optional<Path> logURL, ArchiveModelServices services);
    ArchiveModel(Token, SettingsStore& defaults, std::optional<Path> resources, std::optional<Path> logURL,
                 ArchiveModelServices services);
    ArchiveModel(const ArchiveModel&) = delete;
    ArchiveModel& operator=(const ArchiveModel&) = delete;
    // Stops a running queue first (see shutdown()).
    ~ArchiveModel();

    // Views observe here; each announcement names the property about to change.
    ObserverList& observers() { return observers_; }

    // What work on another thread keeps of the model: a weak reference and
    // the way to the main queue, which the model closes when it goes.  A
    // posted change runs on the main thread, and only while the model still
    // exists; otherwise it is dropped unrun.
    class WorkerLink {
    public:
        // Any thread.
        void post(std::function<void(ArchiveModel&)> change) const;

    private:
        friend class ArchiveModel;
        WorkerLink(std::weak_ptr<ArchiveModel> model, std::shared_ptr<PostGate> gate)
            : model_(std::move(model)), gate_(std::move(gate)) {}
        std::weak_ptr<ArchiveModel> model_;
        std::shared_ptr<PostGate> gate_;
    };
    WorkerLink workerLink() { return WorkerLink(weak_from_this(), postGate_); }

private:
    // Declared before the properties, which keep a reference to it.
    ObserverList observers_;
    SettingsStore& defaults_;
    const std::optional<Path> engineResources_;
    const Path logURL_;
    ArchiveModelServices services_;
    std::shared_ptr<PostGate> postGate_;
    FileAccessPermissionPrompt fileAccessPrompt_;

public:
    // Settings, written to the store on every set.
    Published<std::string> language;
    Published<bool> trashAfterPacking;
    Published<bool> trashAfterUnpacking;
    Published<bool> revealAfterPacking;
    Published<bool> revealAfterUnpacking;
    // Turning on the open-window flag of a purpose turns off its close flag
    // and the other way round.
    Published<bool> openAfterPacking;
    Published<bool> openAfterUnpacking;
    Published<bool> closeAfterPacking;
    Published<bool> closeAfterUnpacking;

    // The queue and the running job.
    Published<std::vector<ArchiveQueueItem>> queue{observers_, "queue", {}};
    Published<std::optional<std::int64_t>> currentInputBytes{observers_, "currentInputBytes", std::nullopt};
    Published<std::string> currentEntry{observers_, "currentEntry", ""};
    Published<std::int64_t> completedEntries{observers_, "completedEntries", 0};
    // 0 or less: the tool gave no total.
    Published<std::int64_t> expectedEntries{observers_, "expectedEntries", 0};
    Published<std::optional<double>> jobFraction{observers_, "jobFraction", std::nullopt};
    Published<std::optional<TimePoint>> jobStartedAt{observers_, "jobStartedAt", std::nullopt};

    // Pages and the menu-bar icon.
    Published<bool> showSettings{observers_, "showSettings", false};
    Published<bool> showMenuBar;
    Published<bool> showInfo{observers_, "showInfo", false};
    Published<bool> showLicenses{observers_, "showLicenses", false};
    Published<bool> showFormats{observers_, "showFormats", false};

    // Inputs and options of the next job.
    Published<Mode> mode{observers_, "mode", Mode::pack};
    Published<ArchiveFormat> format{observers_, "format", ArchiveFormat::rar};
    // A different list clears the last listing.
    Published<std::vector<Path>> files;
    Published<std::vector<ArchiveEntry>> archiveEntries{observers_, "archiveEntries", {}};
    Published<std::optional<Path>> listedArchive{observers_, "listedArchive", std::nullopt};
    Published<bool> catalogLoaded{observers_, "catalogLoaded", false};
    Published<std::string> password{observers_, "password", ""};
    Published<std::string> split{observers_, "split", "Nicht teilen"};
    Published<std::string> customSize{observers_, "customSize", "200"};
    // "MB"; anything else means gigabytes.
    Published<std::string> unit{observers_, "unit", "MB"};
    Published<std::int64_t> compression{observers_, "compression", 3};
    Published<std::optional<Path>> packDestination;
    Published<std::optional<Path>> unpackDestination;
    // Empty: the suggested name.
    Published<std::string> archiveName{observers_, "archiveName", ""};

    // Status.
    Published<bool> busy{observers_, "busy", false};
    // Appends go through appendLog(); a set replaces the whole log.
    Published<std::string> log;
    // German; translated where it is shown.
    // The status line's text while nothing happens.
    static constexpr const char* readyStatus = "Bereit";
    Published<std::string> status{observers_, "status", readyStatus};
    Published<std::optional<Path>> result{observers_, "result", std::nullopt};
    // German; translated where it is shown (errorMessage()).
    Published<std::optional<std::string>> error{observers_, "error", std::nullopt};

    // The compact progress window.
    Published<bool> compactMode{observers_, "compactMode", false};
    Published<std::optional<double>> fraction{observers_, "fraction", std::nullopt};
    Published<std::string> currentArchive{observers_, "currentArchive", ""};
    Published<std::int64_t> currentIndex{observers_, "currentIndex", 0};
    Published<std::int64_t> totalArchives{observers_, "totalArchives", 0};
    Published<bool> passwordRequired{observers_, "passwordRequired", false};
    Published<bool> passwordWasWrong{observers_, "passwordWasWrong", false};
    Published<std::string> extractionPasswordEntry{observers_, "extractionPasswordEntry", ""};

    // Set by the coordinator; called synchronously on the main thread, only when set.
    std::function<void()> onCompactLayoutChange;
    std::function<void()> onShowCompact;
    std::function<void()> onShowMain;
    std::function<void()> onHideCompact;
    std::function<void(bool succeeded)> onFinished;
    std::function<void()> onLanguageChange;
    std::function<void()> onMenuBarChange;

    // The volume-size presets of the split picker.
    static constexpr std::array<std::string_view, 6> splits{"Nicht teilen", "100 MB", "500 MB",
                                                            "1 GB",         "2 GB",   "Eigene Größe"};

    // --- Setup -------------------------------------------------------------
    SettingsStore& defaults() const { return defaults_; }
    const std::optional<Path>& engineResources() const { return engineResources_; }
    const Path& logURL() const { return logURL_; }
    const FileAccessPermissionPrompt& fileAccessPrompt() const { return fileAccessPrompt_; }

    // The German text in the current interface language.
    std::string tr(std::string_view german) const;
    // The unpacking destination in the unpack mode, the packing one otherwise.
    const std::optional<Path>& destinationFolder() const;

    // --- Job log -----------------------------------------------------------
    // Cleans tool output or a notice (see JobLog), masks `secret` and
    // appends it; keeps the log within its size limit.
    void appendLog(std::string_view text, std::string_view secret);
    // Writes the log to the last-log file, atomically; failures are ignored.
    void rememberLog();
    // Idle only: empties the log and deletes the last-log file.
    void clearLog();
    // Idle and non-empty only: asks for a file and writes the log there.
    void saveLog();
    // The first lines of every run's log.
    static const std::string heading;
    // $XDG_DATA_HOME/<app id>/Last-Protokoll.txt (~/.local/share when unset).
    static Path defaultLogURL();

    // --- Pages and modes -----------------------------------------------------
    // The rules the sidebar, the menus, the coordinator and the contents
    // panel share.  The work area of `mode`: settings and about close; a
    // different mode starts afresh (files, queue and result emptied), the
    // same mode keeps them.
    void showWorkArea(Mode mode);
    void showSettingsPage();
    void showInfoPage();
    // Closes the contents panel's listing: inputs, queue, result and error
    // go, the status is ready again.
    void closeListing();

    // --- Inputs and destinations ---------------------------------------------
    // Takes dropped, chosen or opened items according to the mode; clears the
    // queue and the result.  Only absolute paths count as file locations.
    void accept(const std::vector<Path>& urls);
    void chooseFiles();
    void chooseDestination();
    // The only input's name without its last extension, else "Archiv".
    std::string suggestedName() const;
    // `error` in the interface language, with the RAR tools' names neutral.
    std::string errorMessage() const;
    // Shows `result` in the file manager (through `reveal` when given);
    // reports a missing output or a failed reveal through `error`.
    void showResultInFinder(bool closeCompact, const std::function<bool(const Path&)>& reveal = {});

    // --- Prompts -------------------------------------------------------------
    // Opens the compact window's password question for a waiting worker.
    // `completion` is answered exactly once: with the entry, or with none
    // when the question is cancelled, replaced by another or the model goes.
    void beginPasswordEntry(const Path& archive, bool wrong, PasswordCompletion::Function completion);
    // Confirms the entry (an empty one keeps the question open) or cancels
    // the question, which cancels the whole job.
    void finishPasswordEntry(bool cancel);
    // The function a worker hands to ArchiveEngine::extractionPassword: asks
    // on the main thread and waits for the answer.  None when the model has
    // gone or the question was dropped.
    std::function<std::optional<std::string>(bool wrong)> passwordQuestion(const Path& archive);
    // Explains a permission error for `url` and offers to open its folder.
    void requestFileAccess(const Path& url);
    // --- Queue run ---------------------------------------------------------------
    // Checks the inputs and the destination, turns the settings into
    // requests and runs them one after another on a worker thread.  Does
    // nothing while busy or without files; a failed check sets `error`.
    void start();
    // Stops the running queue: the running tool ends, the rest never starts,
    // an open password question is cancelled.
    void cancel();
    // For the application's quit: cancels a running queue and waits up to
    // `limit` for its tool to end and its work folders to go; the end of the
    // run then waits on the main queue.  A worker still running after the
    // limit is left to finish on its own (it holds the model only weakly).
    // The destructor does the same, and from then on drops the worker's
    // updates.
    void shutdown(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // --- Progress presentation -----------------------------------------------
    // Content height of the compact window in points.
    double compactHeight() const;
    // "12 von 40 Einträgen" / "12 of 40 entries", or the tool-progress text.
    std::string progressDetail() const;
    // The estimate for the running request, or none (see the rules inside).
    std::optional<std::string> remainingTime(TimePoint now) const;
    // The user cancelled the running or the last run.
    bool operationCancelled() const { return cancelled_; }
    // The file manager the application was given.
    DesktopServices& desktop() const { return services_.desktop; }
    // The engine of the running queue; none when idle.
    const ArchiveEngine* runningEngine() const { return engine_.get(); }
    ArchiveCompletionActions completionActions(bool succeeded) const;
    const std::optional<Path>& resourceURLForDrag() const { return engineResources_; }
    // The password the listing shown was opened with: the job's, or the one
    // the password question got when the names were encrypted.  A drag out
    // of the listing extracts with it (the page's password field is hidden
    // while the listing shows).
    const std::string& passwordForDrag() const { return listedPassword_; }

private:
    void writeSetting(std::string_view key, bool value);
    // The change handling of `files`: a different list clears the listing.
    void filesChanged(const std::vector<Path>& old);
    void clearListing();
    void callIfSet(const std::function<void()>& callback) const;
    // Marks the run cancelled and ends its running tool.
    void stopRun();
    // Tests set up run states without running a queue through it.
    friend struct ArchiveModelTestAccess;

    // The engine of the running queue, a fresh one per run; none when idle.
    // Declared before the worker, which may still use it while it goes.
    std::shared_ptr<ArchiveEngine> engine_;
    bool cancelled_ = false;
    // Goes with the listing.
    std::string listedPassword_;

    // The steps of start().  Asks for access to the first input or
    // destination the run could not reach, and then returns false.
    bool locationsReachable();
    // The run's requests from the mode, the inputs and the options; throws
    // ArchiveFailure when they do not make a run.
    std::vector<ArchiveRequest> queueRequests(ArchiveAction action, const std::string& jobPassword);
    // The inputs a successful run moves to the Trash; none when it moves none.
    std::optional<std::vector<Path>> inputsToTrash(ArchiveAction action,
                                                   const std::vector<ArchiveRequest>& requests) const;
    // The queue and the progress, status and log of a run about to start.
    void resetForRun(const std::vector<ArchiveRequest>& requests, std::shared_ptr<ArchiveEngine> runEngine);
    // Hands the job to the worker thread.
    void launchRun(QueueJob job);

    // The main-thread side of the queue run.
    friend class QueueRunner;
    void queueItemStarted(std::size_t index, std::string shownName, std::optional<std::int64_t> inputBytes);
    void listedWith(const std::string& secret);
    void updateQueueItem(std::size_t index, const std::function<void(ArchiveQueueItem&)>& change);
    void queueEnded(const QueueOutcome& outcome);
    // After an extraction queue with one failure: its archive is the current one.
    void showFailedArchive();
    QueueWorker worker_;

    JobLog jobLog_;
    JobLog::Translator translator_;
    PasswordCompletion passwordCompletion_;
};

} // namespace loomia
