#pragma once

#include "support/FakeTool.h"
#include "support/RecordPipe.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace loomia::test {

// A resource folder at `folder` with the build's tools, except that the
// system TAR waits `seconds` before it extracts, so a drag's extraction
// takes that long.  As it begins it writes its process id into a pipe (it
// runs confined), which started() reads.
class SlowTools {
public:
    SlowTools(const std::filesystem::path& folder, int seconds);

    const std::filesystem::path& resources() const { return folder_; }
    // The waiting TAR's process id, once one has begun since the start or
    // the last forgetStarted().
    std::optional<pid_t> started() const;
    void forgetStarted() const { mark_->clear(); }

private:
    std::filesystem::path folder_;
    std::unique_ptr<RecordPipe> mark_;
    std::optional<FakeTool> tar_;
};

} // namespace loomia::test
