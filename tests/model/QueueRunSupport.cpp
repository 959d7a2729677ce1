/*
 * Builds the fixture the queue-run tests share: a private TMPDIR and work folder, a model made on
 * first use whose observer records every queue, each (index, fraction) pair and each opened
 * password question, and helpers that pump the main queue until a condition holds. Observers fire
 * before a value changes, so runToEnd adds the final queue and pair itself. itemHistories then
 * folds the recorded queues into one state history per item id. make7z builds real archives with
 * the bundled 7zz.
 */
#include "QueueRunSupport.h"

#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <cerrno>
#include <csignal>
#include <thread>

namespace loomia::test {

// TMPDIR is set before any model exists, so the engine sees it from its first run on.
QueueRunTest::QueueRunTest() {
    std::filesystem::create_directories(harness.dir / "tmp");
    std::filesystem::create_directories(work);
    // The engine makes its "Loomia-*" folders here, so a test sees only its own.
    tmpdir_.emplace("TMPDIR", (harness.dir / "tmp").string());
}

// The model goes first, so its worker ends while the private TMPDIR is still set.
QueueRunTest::~QueueRunTest() {
    model_.reset();
    tmpdir_.reset();
}

// Made on first call and reused afterwards. A later call ignores `resources`.
ArchiveModel& QueueRunTest::model(std::optional<Path> resources) {
    if (model_) {
        return *model_;
    }
    model_ = harness.make(harness.store, std::move(resources));
    ArchiveModel* raw = model_.get();
    raw->onFinished = [this](bool succeeded) { finished.push_back(succeeded); };
    // An announcement comes before the new value is stored: the queue seen
    // here is the one being replaced, and the last one is added at the end.
    raw->observers().observe([this, raw](std::string_view property) {
        if (property == "queue") {
            queues_.push_back(raw->queue.get());
        }
        // Before the index moves on and before a progress block changes the
        // job fraction, index and fraction still belong to the same request.
        if (property == "currentIndex" || property == "jobFraction") {
            fractions.emplace_back(raw->currentIndex.get(), raw->fraction.get());
        }
        // The value read here is the old one, so false means the question is about to open.
        if (property == "passwordRequired" && !raw->passwordRequired.get()) {
            ++questionsAsked;
        }
    });
    return *raw;
}

bool QueueRunTest::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return waitUntil(
        [&] {
            harness.queue.drain();
            return done();
        },
        limit);
}

void QueueRunTest::runToEnd() {
    ASSERT_TRUE(pumpUntil([this] { return !model_->busy.get(); })) << "the run did not end";
    // Observers see the value before it changes, so the final queue and pair are recorded here.
    queues_.push_back(model_->queue.get());
    fractions.emplace_back(model_->currentIndex.get(), model_->fraction.get());
}

std::vector<std::vector<QueueRunTest::State>> QueueRunTest::itemHistories() const {
    std::vector<std::vector<State>> histories;
    for (const auto& items : queues_) {
        for (const ArchiveQueueItem& item : items) {
            // Item ids index the histories, and the vector grows to fit any id seen.
            const auto id = static_cast<std::size_t>(item.id);
            if (histories.size() <= id) {
                histories.resize(id + 1);
            }
            // A state is added only when it differs from the last one, so repeated snapshots
            // collapse.
            if (histories[id].empty() || histories[id].back() != item.state) {
                histories[id].push_back(item.state);
            }
        }
    }
    return histories;
}

QueueRunTest::Path QueueRunTest::make7z(const Path& archive,
                                        const std::map<std::string, std::string>& contents,
                                        const std::vector<std::string>& options) {
    TempDir source;
    // "--" ends the switches, so entry names that begin with '-' are still taken as files.
    std::vector<std::string> arguments{"a", "-y"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(archive.string());
    arguments.push_back("--");
    for (const auto& [name, text] : contents) {
        writeFile(source / name, text);
        arguments.push_back(name);
    }
    std::filesystem::create_directories(archive.parent_path());
    const ProgramResult made =
        runProgram(Path(LOOMIA_TEST_RESOURCES) / "Tools/shared/7zz", arguments, {.cwd = source.path()});
    EXPECT_EQ(made.status, 0) << made.output;
    return archive;
}

QueueRunTest::Path QueueRunTest::folder(const std::string& name) {
    const Path made = work / name;
    std::filesystem::create_directories(made);
    return made;
}

bool processGone(pid_t pid) {
    // Signal 0 only checks for the process. An unreaped zombie still exists, so ESRCH comes only
    // once it has been reaped.
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

} // namespace loomia::test
