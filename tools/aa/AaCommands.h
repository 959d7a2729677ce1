#pragma once

#include "tools/aa/ChunkCodec.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace loomia::tools {

// The block size Apple's tool uses by default.
inline constexpr std::size_t defaultAaBlockSize = 4u << 20;

// Archives the folder's contents (the folder itself is the entry with the
// empty path) into a new file.
void packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                AaCompression compression, std::size_t blockSize, bool verbose);

// Extracts every entry below the folder; paths that could leave it are refused.
void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& folder, bool verbose);

// The listing: one path a line, or a JSON array with one object per entry
// whose members are the entry's fields ("TYP" as its letter, numbers,
// texts, times as whole seconds, blobs as their sizes).
std::string listArchive(const std::filesystem::path& archive, bool json);

} // namespace loomia::tools
