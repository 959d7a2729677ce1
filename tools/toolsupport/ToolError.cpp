/*
 * Throws a ToolError that appends the text for the current errno to the caller's description.
 */
#include "tools/toolsupport/ToolError.h"

#include <cerrno>
#include <cstring>

namespace loomia::tools {

void failWithErrno(const std::string& what) {
    throw ToolError(what + ": " + std::strerror(errno));
}

} // namespace loomia::tools
