#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace loomia::tools {

// Decodes one PKWARE DCL "implode" stream and writes the result to fd.
// Exactly expectedSize bytes must come out; more, fewer or a damaged stream
// throw ToolError naming `name`.
void explodeTo(std::span<const std::uint8_t> compressed, int fd, std::uint64_t expectedSize,
               const std::string& name);

} // namespace loomia::tools
