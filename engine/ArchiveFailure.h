#pragma once

#include <stdexcept>
#include <string>

namespace loomia {

// The one error value that carries a user-facing message.  The message is
// always German; views and the log translate it where it is shown.
class ArchiveFailure : public std::runtime_error {
public:
    explicit ArchiveFailure(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

} // namespace loomia
