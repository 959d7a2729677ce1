#pragma once

#include <string>

namespace loomia {

// A random (version 4) UUID as upper-case hexadecimal with hyphens.
std::string makeUuid();

} // namespace loomia
