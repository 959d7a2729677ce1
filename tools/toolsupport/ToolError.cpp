#include "tools/toolsupport/ToolError.h"

#include <cerrno>
#include <cstring>

namespace loomia::tools {

void throwErrno(const std::string& what) {
    throw ToolError(what + ": " + std::strerror(errno));
}

} // namespace loomia::tools
