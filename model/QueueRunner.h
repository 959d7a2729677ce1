#pragma once

#include "engine/ArchiveAction.h"
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveRequest.h"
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
    // The password question of each request (used by extractions only).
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
    std::string password;
};

// Works off a queue's requests one after another on the calling (worker)
// thread.  Everything the user interface needs goes to the main thread
// through `link`, one block per update, in the order it happened.
class QueueRunner {
public:
    static void run(QueueJob job, const ArchiveModel::WorkerLink& link);
};

} // namespace loomia
