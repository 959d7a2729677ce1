#pragma once

#include "engine/ArchiveEngine.h"

#include <filesystem>
#include <string>

namespace loomia {

// Shorthands for the run options that differ from the defaults in one field.

inline RunOptions inFolder(const std::filesystem::path& cwd) {
    RunOptions options;
    options.cwd = cwd;
    return options;
}

inline RunOptions captured() {
    RunOptions options;
    options.capture = true;
    return options;
}

inline RunOptions countingEntries(int total) {
    RunOptions options;
    options.entryTotal = total;
    return options;
}

inline RunOptions withInput(std::string payload) {
    RunOptions options;
    options.stdinPayload = std::move(payload);
    return options;
}

// Counting entries while standard output goes to the null device.
inline RunOptions countingEntriesOutputDiscarded(int total) {
    RunOptions options = countingEntries(total);
    options.discardOutput = true;
    return options;
}

} // namespace loomia
