#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// Anything that stops the expansion: a damaged or unsupported archive, an
// unsafe entry name or a file system error.
struct XipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void failWithErrno(const std::string& what) {
    throw XipError(what + ": " + std::strerror(errno));
}
