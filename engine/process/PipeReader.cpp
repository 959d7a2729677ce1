#include "engine/process/PipeReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace loomia {

namespace {

std::size_t pipeCapacity(int fd) {
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    return capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
}

} // namespace

PipeReader::PipeReader(int fd, std::function<void()> abort)
    : fd_(fd), capacity_(pipeCapacity(fd)), abort_(std::move(abort)),
      buffers_(bufferCount, std::vector<char>(chunkSize)) {
    for (std::size_t i = 0; i < bufferCount; ++i) {
        free_.push_back(i);
    }
    thread_ = std::thread([this] { readLoop(); });
}

PipeReader::~PipeReader() {
    bool finished = false;
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        finished = finished_;
    }
    changed_.notify_all();
    if (!finished && abort_) {
        abort_();
    }
    thread_.join();
}

void PipeReader::readLoop() {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
            if (stopping_) {
                finished_ = true;
                return;
            }
            index = free_.front();
            free_.pop_front();
        }
        ssize_t n = 0;
        do {
            n = ::read(fd_, buffers_[index].data(), chunkSize);
        } while (n < 0 && errno == EINTR);
        {
            std::lock_guard guard(mutex_);
            if (n <= 0) {
                finished_ = true;
            } else {
                filled_.emplace_back(index, static_cast<std::size_t>(n));
            }
        }
        changed_.notify_all();
        if (n <= 0) {
            return;
        }
        // A tool that writes a line at a time (the system TAR's verbose list
        // of 100,000 entries) or a few kilobytes at a time (7-Zip's listing)
        // would wake this thread and the caller for every write.  Its output
        // gathers in the pipe for a moment instead; the wait ends at once when
        // the tool closes the pipe, and a full read goes on at full speed.
        if (const int wait = gatherMilliseconds(static_cast<std::size_t>(n)); wait > 0) {
            pollfd hangUp{fd_, 0, 0};
            ::poll(&hangUp, 1, wait);
        }
    }
}

int PipeReader::gatherMilliseconds(std::size_t length) const {
    if (length < trickleSize) {
        return trickleMilliseconds;
    }
    if (capacity_ >= largePipe && length < capacity_ / 16) {
        return bulkMilliseconds;
    }
    return 0;
}

void PipeReader::drain(const std::function<void(std::string_view)>& handle) {
    for (;;) {
        std::pair<std::size_t, std::size_t> chunk;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !filled_.empty() || finished_; });
            if (filled_.empty()) {
                return;
            }
            chunk = filled_.front();
            filled_.pop_front();
        }
        handle(std::string_view(buffers_[chunk.first].data(), chunk.second));
        {
            std::lock_guard guard(mutex_);
            free_.push_back(chunk.first);
        }
        changed_.notify_all();
    }
}

} // namespace loomia
