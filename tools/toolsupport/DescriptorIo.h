#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace loomia::tools {

// Writes all of bytes, resuming after short writes and signals.  A failure
// throws ToolError "<what>: <the system's reason>".
void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::string& what);

// Reads until `into` is full or the file ends; returns the count read.  A
// failure throws ToolError "<what>: <the system's reason>".
std::size_t readUpTo(int fd, std::span<std::uint8_t> into, const std::string& what);

} // namespace loomia::tools
