#pragma once

#include <chrono>
#include <functional>

namespace loomia::test {

// Checks the condition until it holds or the limit has passed; returns
// whether it held.  Tests wait on what they need to see happen instead of
// sleeping for a guessed time.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace loomia::test
