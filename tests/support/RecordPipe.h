#pragma once

#include <filesystem>
#include <string>

namespace loomia::test {

// A named pipe that a fake tool writes what it records into: tools that read
// archives run confined, where every file system is read-only but their own
// folder, and a write into a pipe passes all the same.  Its text is read
// out on demand (what the fakes wrote before they ended is waiting in the
// pipe, which holds up to 1 MiB).
class RecordPipe {
public:
    explicit RecordPipe(std::filesystem::path path);
    RecordPipe(const RecordPipe&) = delete;
    RecordPipe& operator=(const RecordPipe&) = delete;
    ~RecordPipe();

    const std::filesystem::path& path() const { return path_; }
    // Everything written since it was made or last cleared.
    const std::string& text();
    void clear();

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::string text_;
};

} // namespace loomia::test
