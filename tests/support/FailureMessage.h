#pragma once

#include "engine/ArchiveFailure.h"

#include <string>

namespace loomia::test {

// What failureMessageOf returns when the call did not fail.
inline constexpr const char* noFailure = "(no failure)";

// Runs the call and returns the message of the ArchiveFailure it throws, or
// noFailure when it returns normally.  Other exceptions pass through.
template <class Call> std::string failureMessageOf(Call&& call) {
    try {
        call();
    } catch (const ArchiveFailure& failure) {
        return failure.message();
    }
    return noFailure;
}

} // namespace loomia::test
