#pragma once

#include <filesystem>

namespace loomia::tools::hdiutil {

// The image being written.  It is created exclusively, so an existing file is
// never overwritten, and removed again unless the command completes: a failed
// create leaves no half-written image behind.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    int descriptor() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // Closes the file (reporting late write errors) and keeps it.
    void commit();

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

} // namespace loomia::tools::hdiutil
