/*
 * Runs one queued archive job on a worker: run() creates a runner, works through its requests in
 * order until the engine reports a cancel, and always ends with finish(). Every change to the
 * model travels as a block posted through the WorkerLink, never as a direct call. The engine's
 * emit, progress and entry callbacks are set again for each request and replaced with no-ops at
 * the end. A HeldPassword shared by pointer accompanies every log line. currentPassword_ carries
 * the last extraction password from one request's probe to the next.
 */
#include "model/QueueRunner.h"

#include "engine/volumes/ArchiveInputs.h"
#include "engine/volumes/ArchiveOutput.h"
#include "model/FailureText.h"
#include "model/ToolLines.h"

#include <sys/stat.h>

namespace loomia {

namespace {

ArchiveEngine::EmitCallback logLines(const ArchiveModel::WorkerLink& link,
                                     std::shared_ptr<const HeldPassword> secret) {
    // The secret's shared ownership keeps the password alive until every posted log block has run.
    return [link, secret = std::move(secret)](std::string_view line) {
        if (ToolLines::isTerminalResidue(line)) {
            return;
        }
        // The line is copied into a std::string because the view is valid only during this
        // callback, while the block runs later.
        link.post(
            [line = std::string(line), secret](ArchiveModel& model) { model.appendLog(line, secret->text); });
    };
}

} // namespace

std::optional<std::int64_t> QueueRunner::inputBytes(const std::filesystem::path& item) {
    struct stat info {};
    // lstat does not follow links: a symbolic link reports its own size, and a folder reports its
    // directory entry, not its contents. A missing item gives none.
    if (::lstat(item.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info.st_size;
}

void QueueRunner::run(QueueJob job, const ArchiveModel::WorkerLink& link) {
    QueueRunner runner(std::move(job), link);
    for (std::size_t i = 0; i < runner.job_.requests.size(); ++i) {
        // Cancellation is checked only between requests. Requests after a cancel are never
        // announced, but finish() still runs and reports the outcome.
        if (runner.engine_.isCancelled()) {
            break;
        }
        runner.runRequest(i);
    }
    runner.finish();
}

// The other initialisers read job_ after it has been moved in, so they depend on job_ being
// constructed first. outcome_ takes trashList out of job_, leaving it moved-from.
QueueRunner::QueueRunner(QueueJob job, const ArchiveModel::WorkerLink& link)
    : job_(std::move(job)), link_(link), engine_(*job_.engine),
      secret_(std::make_shared<const HeldPassword>(job_.password)),
      currentPassword_(job_.password), outcome_{.action = job_.action,
                                                .trash = job_.trash,
                                                .trashList = std::move(job_.trashList),
                                                .password = secret_} {
    // Set before the first request, so that lines emitted ahead of any per-request password carry
    // the job password.
    engine_.emit = logLines(link_, secret_);
}

QueueRunner::~QueueRunner() {
    // Clears every password copy the runner holds when it ends, on success, failure or cancel.
    wipePassword(job_.password);
    wipePassword(currentPassword_);
    for (ArchiveRequest& request : job_.requests) {
        wipePassword(request.password);
    }
}

void QueueRunner::runRequest(std::size_t i) {
    // A copy, so perform() can rewrite its password and destination without touching
    // job_.requests. WipedOnExit clears the copy's password on any exit, including a throw.
    ArchiveRequest request = job_.requests[i];
    const WipedOnExit wiped(request.password);
    // Assumes files is non-empty. The path is taken before the try so that failed() can still name
    // the archive.
    const std::filesystem::path first = request.files.front();
    announce(i, request);
    try {
        perform(i, request);
        link_.post([i](ArchiveModel& model) {
            model.updateQueueItem(
                i, [](ArchiveQueueItem& item) { item.state = ArchiveQueueItem::State::completed; });
        });
    } catch (const std::exception& failure) {
        // Any std::exception is turned into shown text, including bad_optional_access and
        // std::out_of_range from perform(). Other thrown types get the generic text.
        failed(i, first, failureText(failure));
    } catch (...) {
        failed(i, first, "Vorgang fehlgeschlagen");
    }
}

void QueueRunner::announce(std::size_t i, const ArchiveRequest& request) {
    const std::filesystem::path& first = request.files.front();
    // For packing with a destination the archive's name is shown; otherwise the first input's
    // name. The byte count covers only the first input.
    const std::filesystem::path shown =
        job_.action == ArchiveAction::pack && request.destination ? *request.destination : first;
    link_.post([i, name = shown.filename().string(), bytes = inputBytes(first)](ArchiveModel& model) {
        model.queueItemStarted(i, name, bytes);
    });
    // Example: request i=1 of count=4 at part 0.5 sets the overall fraction to (1 + 0.5) / 4 =
    // 0.375. An unknown part sets both fractions to none.
    engine_.progress = [link = link_, i, count = job_.requests.size()](std::optional<double> part) {
        link.post([i, count, part](ArchiveModel& model) {
            model.jobFraction.set(part);
            model.fraction.set(
                part ? std::optional<double>((static_cast<double>(i) + *part) / static_cast<double>(count))
                     : std::nullopt);
        });
    };
    engine_.entryProgress = [link = link_](std::string_view name, int completed, int expected) {
        // The entry name is copied before posting, because the view dies with this callback.
        link.post([name = std::string(ToolLines::entryName(name)), completed, expected](ArchiveModel& model) {
            model.currentEntry.set(name);
            model.completedEntries.set(completed);
            model.expectedEntries.set(expected);
        });
    };
}

void QueueRunner::perform(std::size_t i, ArchiveRequest& request) {
    const std::filesystem::path first = request.files.front();
    if (job_.action == ArchiveAction::unpack) {
        // The probe still logs through the previous line function.
        request.password = engine_.extractionPassword(first, currentPassword_, job_.questions.at(i));
        currentPassword_ = request.password;
        // Earlier requests of this queue may have taken the name start() chose.
        request.destination =
            ArchiveInputs::extractionDestination(first, request.destination.value().parent_path());
    }
    // Log lines from here on carry this request's password.
    engine_.emit = logLines(link_, std::make_shared<const HeldPassword>(request.password));
    if (job_.action == ArchiveAction::list) {
        // Names encrypted with a password the job was not given: asked for
        // the way an extraction asks.  The last answer is the one that
        // opened them; a drag out of the listing extracts with it.
        auto opened = std::make_shared<HeldPassword>(request.password);
        const auto& question = job_.questions.at(i);
        std::vector<ArchiveEntry> entries =
            engine_.catalog(first, request.password, [&question, opened](bool wrong) {
                std::optional<std::string> answer = question(wrong);
                // A cancelled question leaves `opened` as it was. A real answer wipes the old text
                // first and then replaces it.
                if (answer) {
                    wipePassword(opened->text);
                    opened->text = *answer;
                }
                return answer;
            });
        // Moved on, never copied: a listing can be as big as its names.
        link_.post([entries = std::move(entries), first, opened](ArchiveModel& model) mutable {
            model.archiveEntries.set(std::move(entries));
            model.listedArchive.set(first);
            model.listedWith(opened->text);
            model.catalogLoaded.set(true);
        });
    } else {
        engine_.execute(request);
    }
    // Listing writes nothing, so only packing and unpacking record an output.
    if (job_.action == ArchiveAction::pack || job_.action == ArchiveAction::unpack) {
        std::filesystem::path output = ArchiveOutput::existingOutput(request);
        outcome_.lastOutput = output;
        outcome_.outputs.push_back(output);
        link_.post([i, output](ArchiveModel& model) {
            model.updateQueueItem(i, [&output](ArchiveQueueItem& item) { item.output = output; });
        });
    }
}

void QueueRunner::failed(std::size_t i, const std::filesystem::path& first, const std::string& text) {
    outcome_.failures.push_back(first);
    outcome_.lastError = text;
    link_.post([i, text, engine = job_.engine](ArchiveModel& model) {
        // Asked when the block runs: a cancel that arrived meanwhile counts.
        const bool cancelled = engine->isCancelled();
        model.updateQueueItem(i, [&](ArchiveQueueItem& item) {
            item.state = cancelled ? ArchiveQueueItem::State::cancelled : ArchiveQueueItem::State::failed;
            item.message = text;
        });
    });
    // The log block frames the file name and the error text with newlines. It is posted after the
    // queue item is updated.
    link_.post([block = "\n" + first.filename().string() + "\n" + text + "\n",
                secret = secret_](ArchiveModel& model) { model.appendLog(block, secret->text); });
}

void QueueRunner::finish() {
    // The engine's callbacks hold the link; drop them with the run.
    engine_.emit = [](std::string_view) {};
    engine_.progress = [](std::optional<double>) {};
    engine_.entryProgress = [](std::string_view, int, int) {};
    // outcome_ is moved out, so finish() must be the runner's last step; the destructor only wipes
    // passwords.
    link_.post([outcome = std::move(outcome_)](ArchiveModel& model) { model.queueEnded(outcome); });
}

} // namespace loomia
