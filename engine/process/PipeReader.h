#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace loomia {

// Reads a pipe on a thread of its own while the caller handles the chunks
// already read, so copying out of the kernel and scanning overlap.  Chunks
// reach the caller in order, on the caller's thread.
class PipeReader {
public:
    // `abort` must make the pipe's writers go away (it is called when the
    // reader is destroyed before the end of the output, e.g. after an error).
    PipeReader(int fd, std::function<void()> abort);
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader();

    // Calls handle for every chunk until the end of the output.
    void drain(const std::function<void(std::string_view)>& handle);

private:
    void readLoop();
    // How long to let output gather in the pipe after a read of `length` bytes.
    int gatherMilliseconds(std::size_t length) const;

    static constexpr std::size_t chunkSize = 256 * 1024;
    static constexpr std::size_t bufferCount = 4;
    // A read shorter than this is followed by a short wait for more.
    static constexpr std::size_t trickleSize = 4096;
    static constexpr int trickleMilliseconds = 10;
    // A large pipe (the engine asks for 1 MiB) holds what a fast tool writes
    // for a while: a read of less than a sixteenth of it waits a moment too.
    static constexpr std::size_t largePipe = 512 * 1024;
    static constexpr int bulkMilliseconds = 1;

    const int fd_;
    // The pipe's capacity; 0 for what is no pipe (a terminal).
    const std::size_t capacity_;
    std::function<void()> abort_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<char>> buffers_;
    std::deque<std::pair<std::size_t, std::size_t>> filled_; // buffer index, length
    std::deque<std::size_t> free_;
    bool finished_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace loomia
