#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/pack/PackCommands.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace loomia {

// The decoders of the single-stream formats, chosen by the archive's
// extension, and their command lines.

// Decodes into the folder `decoded`: the file is named after the archive
// without its last extension, except that 7-Zip picks the name itself.
ToolCall decodeIntoFolder(const ArchiveEngine& engine, const std::filesystem::path& archive,
                          const std::filesystem::path& decoded);

// Decodes to standard output; the decoder's messages go to standard error.
ToolCall decodeToOutput(const ArchiveEngine& engine, const std::filesystem::path& archive);

// Whether the first bytes of a file hold a POSIX TAR header's magic.
bool hasTarMagic(const std::vector<std::uint8_t>& head);

// Whether the name the decoded file gets says it is a TAR.
bool decodedNameSaysTar(const std::filesystem::path& archive);

// Whether the system TAR decodes this stream format itself (gzip, bzip2,
// xz, lzma, lzip, zstd), so it can read a compressed TAR without a decoder
// in front of it.
bool systemTarDecodes(const std::filesystem::path& archive);

} // namespace loomia
