#pragma once

#include "engine/ArchiveEngine.h"

#include <optional>
#include <string>
#include <vector>

namespace loomia::test {

// Records every callback of an engine, in order.
struct EngineRecorder {
    struct Entry {
        std::string name;
        int done;
        int expected;
        bool operator==(const Entry&) const = default;
    };
    std::vector<std::string> emitted;
    std::vector<std::optional<double>> progress;
    std::vector<Entry> entries;
    std::vector<ArchiveEntry> rows;

    explicit EngineRecorder(ArchiveEngine& engine, bool collectRows = false);
    // All emitted texts joined.
    std::string log() const;
};

} // namespace loomia::test
