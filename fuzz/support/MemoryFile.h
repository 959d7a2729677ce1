#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace loomia::fuzz {

// A file in memory holding the current input, for code that reads archives
// by path or descriptor.  One per target, refilled for every input, so no
// disk is touched and nothing is left behind.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("fuzz-input", 0)) {
        if (fd_ < 0) {
            std::abort();
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() { ::close(fd_); }

    void fill(const std::uint8_t* data, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) {
            std::abort();
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    int fd() const { return fd_; }
    // A path that opens this file afresh (its own offset, read-only or not).
    std::filesystem::path path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace loomia::fuzz
