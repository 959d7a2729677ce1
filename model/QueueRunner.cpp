#include "model/QueueRunner.h"

#include "engine/ArchiveInputs.h"
#include "engine/ArchiveOutput.h"
#include "model/FailureText.h"

#include <sys/stat.h>

namespace loomia {

namespace {

// The item's own size as the file system lists it (a folder's entry, a
// link itself); none when it cannot be read.
std::optional<std::int64_t> entrySize(const std::filesystem::path& item) {
    struct stat info {};
    if (::lstat(item.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_size;
}

ArchiveEngine::EmitCallback logLines(const ArchiveModel::WorkerLink& link, std::string secret) {
    return [link, secret = std::move(secret)](std::string_view line) {
        link.post([line = std::string(line), secret](ArchiveModel& model) { model.appendLog(line, secret); });
    };
}

} // namespace

void QueueRunner::run(QueueJob job, const ArchiveModel::WorkerLink& link) {
    ArchiveEngine& engine = *job.engine;
    const std::size_t count = job.requests.size();
    const bool producesOutput = job.action == ArchiveAction::pack || job.action == ArchiveAction::unpack;
    // A password that opened one archive is tried first on the next.
    std::string currentPassword = job.password;
    QueueOutcome outcome{.action = job.action,
                         .trash = job.trash,
                         .trashList = std::move(job.trashList),
                         .password = job.password};

    const auto failed = [&](std::size_t i, const std::filesystem::path& first, const std::string& text) {
        outcome.failures.push_back(first);
        outcome.lastError = text;
        link.post([i, text, engine = job.engine](ArchiveModel& model) {
            // Asked when the block runs: a cancel that arrived meanwhile counts.
            const bool cancelled = engine->isCancelled();
            model.updateQueueItem(i, [&](ArchiveQueueItem& item) {
                item.state = cancelled ? ArchiveQueueItem::State::cancelled : ArchiveQueueItem::State::failed;
                item.message = text;
            });
        });
        link.post([block = "\n" + first.filename().string() + "\n" + text + "\n",
                   secret = job.password](ArchiveModel& model) { model.appendLog(block, secret); });
    };

    for (std::size_t i = 0; i < count; ++i) {
        if (engine.isCancelled()) {
            break;
        }
        ArchiveRequest request = job.requests[i];
        const std::filesystem::path first = request.files.front();
        const std::filesystem::path shown =
            job.action == ArchiveAction::pack && request.destination ? *request.destination : first;
        link.post([i, name = shown.filename().string(), bytes = entrySize(first)](ArchiveModel& model) {
            model.queueItemStarted(i, name, bytes);
        });
        engine.progress = [link, i, count](std::optional<double> part) {
            link.post([i, count, part](ArchiveModel& model) {
                model.jobFraction.set(part);
                model.fraction.set(part ? std::optional<double>((static_cast<double>(i) + *part) /
                                                                static_cast<double>(count))
                                        : std::nullopt);
            });
        };
        engine.entryProgress = [link](std::string_view name, int completed, int expected) {
            link.post([name = std::string(name), completed, expected](ArchiveModel& model) {
                model.currentEntry.set(name);
                model.completedEntries.set(completed);
                model.expectedEntries.set(expected);
            });
        };

        try {
            if (job.action == ArchiveAction::unpack) {
                // The probe still logs through the previous line function.
                request.password = engine.extractionPassword(first, currentPassword, job.questions.at(i));
                currentPassword = request.password;
                // Earlier requests of this queue may have taken the name
                // start() chose.
                request.destination =
                    ArchiveInputs::extractionDestination(first, request.destination.value().parent_path());
            }
            engine.emit = logLines(link, request.password);
            if (job.action == ArchiveAction::list) {
                std::vector<ArchiveEntry> entries = engine.catalog(first, request.password);
                link.post([entries = std::move(entries), first](ArchiveModel& model) {
                    model.archiveEntries.set(entries);
                    model.listedArchive.set(first);
                    model.catalogLoaded.set(true);
                });
            } else {
                engine.execute(request);
            }
            if (producesOutput) {
                std::filesystem::path output = ArchiveOutput::existingOutput(request);
                outcome.lastOutput = output;
                outcome.outputs.push_back(output);
                link.post([i, output](ArchiveModel& model) {
                    model.updateQueueItem(i, [&output](ArchiveQueueItem& item) { item.output = output; });
                });
            }
            link.post([i](ArchiveModel& model) {
                model.updateQueueItem(
                    i, [](ArchiveQueueItem& item) { item.state = ArchiveQueueItem::State::completed; });
            });
        } catch (const std::exception& failure) {
            failed(i, first, failureText(failure));
        } catch (...) {
            failed(i, first, "Vorgang fehlgeschlagen");
        }
    }
    // The engine's callbacks hold the link; drop them with the run.
    engine.emit = [](std::string_view) {};
    engine.progress = [](std::optional<double>) {};
    engine.entryProgress = [](std::string_view, int, int) {};
    link.post([outcome = std::move(outcome)](ArchiveModel& model) { model.queueEnded(outcome); });
}

} // namespace loomia
