#pragma once

#include "support/ModelHarness.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace loomia {
// Readable item states in failure messages.
inline void PrintTo(ArchiveQueueItem::State state, std::ostream* out) {
    *out << rawValue(state);
}
} // namespace loomia

namespace loomia::test {

// A model on the build's real resource folder (or another one) whose work
// folders go to a private TMPDIR, with what a queue run shows recorded
// through its observers.
class QueueRunTest : public ::testing::Test {
public:
    using Path = std::filesystem::path;
    using State = ArchiveQueueItem::State;

protected:
    QueueRunTest();
    ~QueueRunTest() override;

    // The model; the resource folder is the build's unless given.
    ArchiveModel& model(std::optional<Path> resources = Path(LOOMIA_TEST_RESOURCES));
    // Destroys the model (joining its worker) before anything it used.
    void dropModel() { model_.reset(); }

    // Drains the main queue until `done` holds; false when time ran out.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Pumps until the run has ended.
    void runToEnd();

    // The states each item went through, repeats collapsed.
    std::vector<std::vector<State>> itemHistories() const;
    // (currentIndex, fraction) pairs the model held, each taken when both
    // belong to the same request (see the constructor).
    std::vector<std::pair<std::int64_t, std::optional<double>>> fractions;
    std::vector<bool> finished;
    // How often the password question opened.
    int questionsAsked = 0;

    // An archive made with 7zz from the given files (name → contents) in
    // `folder`; extra arguments go before the archive name.
    Path make7z(const Path& archive, const std::map<std::string, std::string>& contents,
                const std::vector<std::string>& options = {});
    // A folder that stands in for the destination of a run.
    Path folder(const std::string& name);

    ModelHarness harness;
    Path work = harness.dir / "work";

private:
    std::optional<ScopedEnv> tmpdir_;
    std::vector<std::vector<ArchiveQueueItem>> queues_;
    std::shared_ptr<ArchiveModel> model_;
};

// Whether the process has ended (and been reaped).
bool processGone(pid_t pid);

} // namespace loomia::test
