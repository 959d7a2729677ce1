#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// A failure of the requested command; main() prints it and exits with 1.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void failWithErrno(const std::string& what) {
    throw ToolError(what + ": " + std::strerror(errno));
}
