// The main-thread side of a queue run: item updates and the end of the run.
#include "model/ArchiveModel.h"

#include "model/FailureText.h"
#include "model/QueueRunner.h"

namespace loomia {

// Called as each job starts. index counts from 0 and is shown counting from 1. It clears the
// per-job progress and restarts the clock that remainingTime measures from.
void ArchiveModel::queueItemStarted(std::size_t index, std::string shownName,
                                    std::optional<std::int64_t> inputBytes) {
    currentIndex.set(static_cast<std::int64_t>(index) + 1);
    currentArchive.set(std::move(shownName));
    fraction.set(std::nullopt);
    currentInputBytes.set(inputBytes);
    currentEntry.set("");
    completedEntries.set(0);
    expectedEntries.set(0);
    jobFraction.set(std::nullopt);
    jobStartedAt.set(services_.clock());
    updateQueueItem(index, [](ArchiveQueueItem& item) { item.state = ArchiveQueueItem::State::running; });
}

void ArchiveModel::updateQueueItem(std::size_t index, const std::function<void(ArchiveQueueItem&)>& change) {
    // Only start() replaces the queue; a position it no longer holds is ignored.
    if (index >= queue.get().size()) {
        return;
    }
    // In place: one item of thousands changes, the others are not copied.
    queue.modify([&](std::vector<ArchiveQueueItem>& items) { change(items[index]); });
}

// Picks the first failed item in queue order; its id + 1 is the position shown.
void ArchiveModel::showFailedArchive() {
    // The compact window names the archive beside its message, not the last
    // one the queue ran.
    for (const ArchiveQueueItem& item : queue.get()) {
        if (item.state == ArchiveQueueItem::State::failed) {
            currentIndex.set(item.id + 1);
            currentArchive.set(item.archive.filename().string());
            currentInputBytes.set(QueueRunner::inputBytes(item.archive));
            return;
        }
    }
}

// Ends a run: items still waiting become cancelled, busy clears and the engine is dropped. A
// cancel takes priority over failures in the status. After that, inputs go to the bin if asked,
// the log is kept, and onFinished hears only about pack and unpack runs.
void ArchiveModel::queueEnded(const QueueOutcome& outcome) {
    // Empty when the outcome carries no password. It is passed with every line added to the log
    // here.
    const std::string_view secret = outcome.password ? std::string_view(outcome.password->text) : "";
    std::vector<ArchiveQueueItem> items = queue.get();
    for (ArchiveQueueItem& item : items) {
        if (item.state == ArchiveQueueItem::State::waiting) {
            item.state = ArchiveQueueItem::State::cancelled;
        }
    }
    queue.set(std::move(items));

    busy.set(false);
    engine_.reset();
    result.set(outcome.lastOutput);

    const bool failed = !outcome.failures.empty();
    if (cancelled_) {
        status.set("Abgebrochen · unvollständige Ausgabedateien können vorhanden sein");
    } else if (failed) {
        status.set("Vorgang fehlgeschlagen");
        // A single failure shows its own message, and several failures point to the log.
        if (outcome.failures.size() == 1) {
            error.set(outcome.lastError.value_or("Vorgang fehlgeschlagen"));
        } else {
            error.set("Einige Archive konnten nicht entpackt werden. Details stehen im Protokoll.");
        }
        if (outcome.action == ArchiveAction::unpack) {
            // A following start() retries only what failed.
            files.set(outcome.failures);
            if (outcome.failures.size() == 1) {
                showFailedArchive();
            }
        }
    } else {
        status.set("Erfolgreich abgeschlossen");
        fraction.set(1.0);
    }

    bool trashSucceeded = true;
    if (outcome.trash) {
        try {
            // moveToTrash is told whether the run succeeded and whether it was cancelled.
            const std::vector<Path> moved = CompletedInputs::moveToTrash(
                outcome.trashList, outcome.outputs, !failed, cancelled_, services_.recycle);
            if (!moved.empty()) {
                appendLog("\n" + tr("Eingaben in den Papierkorb verschoben.") + "\n", secret);
                // Once inputs have been moved, the selection is emptied so that it no longer names
                // them.
                files.set({});
            }
        } catch (const std::exception& failure) {
            const std::string text = tr("Vorgang abgeschlossen. Eingaben konnten nicht vollständig in den "
                                        "Papierkorb verschoben werden.") +
                                     "\n" + failureText(failure);
            error.set(text);
            appendLog("\n" + text + "\n", secret);
            // A trash failure turns the finish into a failure even when every job worked.
            trashSucceeded = false;
        }
    }

    rememberLog();
    if ((outcome.action == ArchiveAction::pack || outcome.action == ArchiveAction::unpack) && onFinished) {
        // True only if no job failed, nothing was cancelled and trashing, when it was asked for,
        // succeeded.
        onFinished(!failed && !cancelled_ && trashSucceeded);
    }
}

} // namespace loomia
