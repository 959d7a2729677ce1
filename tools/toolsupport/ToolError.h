#pragma once

#include <stdexcept>
#include <string>

namespace loomia::tools {

// A failure a stand-in tool reports on standard error before it exits with 1.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// A command line the tool does not accept; it prints its usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A ToolError naming what failed and the system's reason for errno.
[[noreturn]] void failWithErrno(const std::string& what);

} // namespace loomia::tools
