#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/process/ChildProcess.h"
#include "engine/process/WriteWatch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

// The tools' environment: the application's, with these entries added or
// replaced.
std::vector<std::string> toolEnvironment();

// How the engine starts a tool now: in its tool folder, with the tools'
// environment (and TMPDIR in the workspace while reading), under the filter
// and the confinement of a read.
SpawnOptions toolSpawnOptions(const ArchiveEngine& engine);

// Throws the failure for what a read's WriteWatch found (the space ran out,
// or extracted items were removed), naming the workspace's place; nothing
// when it found nothing.
void requireUnharmed(const WriteWatch::Findings& findings, const ToolWorkspace& workspace);

// Keeps the engine's record of its running tools in step with the
// processes: set under the lock at launch (so a cancel either finds a tool
// or stops the launch), cleared once the tools have exited.  A second tool
// may feed the first through a pipe; a cancel then stops both groups.
class RunningTool {
public:
    RunningTool(ArchiveEngine& engine, const std::filesystem::path& tool,
                const std::vector<std::string>& arguments, const SpawnOptions& options)
        : engine_(engine) {
        launch(tool, arguments, options, process_, engine_.current_);
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;
    ~RunningTool() { forget(); }

    ChildProcess& process() { return *process_; }

    // Starts the tool that feeds the first one.
    ChildProcess& startFeeder(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                              const SpawnOptions& options) {
        launch(tool, arguments, options, feeder_, engine_.feeder_);
        return *feeder_;
    }

    void forget() {
        std::lock_guard guard(engine_.lock_);
        engine_.current_.reset();
        engine_.feeder_.reset();
    }

private:
    void launch(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                const SpawnOptions& options, std::optional<ChildProcess>& slot,
                std::optional<pid_t>& record) {
        std::lock_guard guard(engine_.lock_);
        if (engine_.stopped_) {
            throw ArchiveFailure(std::string(cancelledBeforeLaunchMessage));
        }
        slot.emplace(tool, arguments, options);
        record = slot->pid();
    }

    ArchiveEngine& engine_;
    std::optional<ChildProcess> process_;
    std::optional<ChildProcess> feeder_;
};

} // namespace loomia
