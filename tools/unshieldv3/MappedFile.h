#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace loomia::tools {

// A whole file mapped read-only; the archive's records point anywhere in it.
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& file);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace loomia::tools
