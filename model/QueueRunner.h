#pragma once

#include "engine/ArchiveAction.h"
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveRequest.h"
#include "engine/process/PasswordLine.h"
#include "model/ArchiveModel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

// What start() hands to the worker, fixed when the queue is submitted.
struct QueueJob {
    std::string password;
    std::vector<ArchiveRequest> requests;
    std::shared_ptr<ArchiveEngine> engine;
    ArchiveAction action = ArchiveAction::pack;
    bool trash = false;
    std::vector<std::filesystem::path> trashList;
    // The password question of each request (extractions and listings).
    std::vector<std::function<std::optional<std::string>(bool wrong)>> questions;
};

// What the worker found, for the end of the run on the main thread.
struct QueueOutcome {
    std::optional<std::filesystem::path> lastOutput;
    std::vector<std::filesystem::path> outputs;
    // The first file of every failed request, in order.
    std::vector<std::filesystem::path> failures;
    std::optional<std::string> lastError;
    ArchiveAction action = ArchiveAction::pack;
    bool trash = false;
    std::vector<std::filesystem::path> trashList;
    // The job's password, for taking it out of the last log lines.
    std::shared_ptr<const HeldPassword> password;
};

// Works off a queue's requests one after another on the calling (worker)
// thread.  Everything the user interface needs goes to the main thread
// through `link`, one block per update, in the order it happened.
class QueueRunner {
public:
    static void run(QueueJob job, const ArchiveModel::WorkerLink& link);
    // An input's own size as the file system lists it (a folder's entry, a
    // link itself); none when it cannot be read.
    static std::optional<std::int64_t> inputBytes(const std::filesystem::path& item);

private:
    QueueRunner(QueueJob job, const ArchiveModel::WorkerLink& link);
    QueueRunner(const QueueRunner&) = delete;
    QueueRunner& operator=(const QueueRunner&) = delete;
    // The passwords are wiped once the run is over.
    ~QueueRunner();
    // Request i from its announcement to its item's final state.
    void runRequest(std::size_t i);
    // Tells the model that request i starts, and routes the engine's progress there.
    void announce(std::size_t i, const ArchiveRequest& request);
    // Runs request i (after finding an extraction's password); throws on failure.
    void perform(std::size_t i, ArchiveRequest& request);
    void failed(std::size_t i, const std::filesystem::path& first, const std::string& text);
    // Detaches the engine's callbacks and hands the outcome to the model.
    void finish();

    QueueJob job_;
    const ArchiveModel::WorkerLink& link_;
    ArchiveEngine& engine_;
    // The job's password, shared with the log lines it is taken out of.
    std::shared_ptr<const HeldPassword> secret_;
    // A password that opened one archive is tried first on the next.
    std::string currentPassword_;
    QueueOutcome outcome_;
};

} // namespace loomia
