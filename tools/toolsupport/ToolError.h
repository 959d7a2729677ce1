#pragma once

#include <stdexcept>
#include <string>

namespace loomia::tools {

// A failure a stand-in tool reports on standard error before it exits with 1.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

// A ToolError naming what failed and the system's reason for errno.
[[noreturn]] void throwErrno(const std::string& what);

} // namespace loomia::tools
