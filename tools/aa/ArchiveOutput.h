#pragma once

#include "engine/process/ChildProcess.h" // FileDescriptor
#include "tools/aa/ChunkCodec.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace loomia::tools {

// A new archive file receiving entry records, stored as they are or in the
// block container (see ArchiveInput).  The file is created exclusively and
// removed again unless finish() succeeds.
class ArchiveOutput {
public:
    ArchiveOutput(const std::filesystem::path& file, AaCompression compression, std::size_t blockSize);
    ArchiveOutput(const ArchiveOutput&) = delete;
    ArchiveOutput& operator=(const ArchiveOutput&) = delete;
    ~ArchiveOutput();

    void write(std::span<const std::uint8_t> bytes);
    void finish();

private:
    void flushBlock();
    void writeFile(std::span<const std::uint8_t> bytes);

    std::filesystem::path path_;
    FileDescriptor fd_;
    AaCompression compression_;
    std::size_t blockSize_;
    std::vector<std::uint8_t> pending_;
    bool finished_ = false;
};

} // namespace loomia::tools
