#include "engine/process/PipeReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace loomia {

PipeReader::PipeReader(int fd, std::function<void()> abort)
    : fd_(fd), abort_(std::move(abort)), buffers_(bufferCount, std::vector<char>(chunkSize)) {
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
        if (static_cast<std::size_t>(n) < trickleSize) {
            // A tool that writes a line at a time (the system TAR's verbose
            // list of 100,000 entries) would wake this thread and the caller
            // for every line.  Its lines gather in the pipe for a moment
            // instead; the wait ends at once when the tool closes the pipe,
            // and a tool that writes much reads at full speed.
            pollfd hangUp{fd_, 0, 0};
            ::poll(&hangUp, 1, gatherMilliseconds);
        }
    }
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
