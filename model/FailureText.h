#pragma once

#include <exception>
#include <string>

namespace loomia {

// The text a failure shows the user: an ArchiveFailure's German message, a
// system error's description, otherwise what the exception says.
std::string failureText(const std::exception& failure);

} // namespace loomia
