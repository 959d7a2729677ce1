#pragma once

#include "support/FakeTool.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace loomia::test {

// A resource folder at `folder` with the build's tools, except that the
// system TAR waits `seconds` before it extracts, so a drag's extraction
// takes that long.  As it begins it writes its process id into mark().
class SlowTools {
public:
    SlowTools(const std::filesystem::path& folder, int seconds);

    const std::filesystem::path& resources() const { return folder_; }
    const std::filesystem::path& mark() const { return mark_; }
    // The waiting TAR's process id, once one has begun.
    std::optional<pid_t> started() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path mark_;
    std::optional<FakeTool> tar_;
};

} // namespace loomia::test
