/*
 * Runs a worker thread that checksums one handed-over chunk at a time. add() and finish() hand off
 * through data_, which is non-null exactly while a chunk waits or is being checksummed, guarded by
 * one mutex and condition variable.
 */
#include "engine/BackgroundCrc32.h"

namespace loomia {

// The thread starts during member initialisation; thread_ is declared last, so every field it
// reads already exists.
BackgroundCrc32::BackgroundCrc32() : thread_([this] { work(); }) {}

BackgroundCrc32::~BackgroundCrc32() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundCrc32::waitIdle(std::unique_lock<std::mutex>& guard) {
    changed_.wait(guard, [this] { return data_ == nullptr; });
}

void BackgroundCrc32::add(const void* data, std::size_t length) {
    if (length == 0) {
        return;
    }
    {
        std::unique_lock guard(mutex_);
        waitIdle(guard);
        data_ = data;
        length_ = length;
    }
    changed_.notify_all();
}

std::uint32_t BackgroundCrc32::finish() {
    std::unique_lock guard(mutex_);
    waitIdle(guard);
    const std::uint32_t value = crc_.value();
    crc_ = Crc32();
    return value;
}

void BackgroundCrc32::work() {
    std::unique_lock guard(mutex_);
    while (true) {
        changed_.wait(guard, [this] { return stopping_ || data_ != nullptr; });
        if (stopping_) {
            return;
        }
        const void* data = data_;
        const std::size_t length = length_;
        // The lock is released during the checksum so add() and finish() can take it and wait on
        // the condition instead of blocking on the mutex.
        guard.unlock();
        // Only this thread touches crc_ while a chunk is pending; finish()
        // reads it after the chunk is done.
        crc_.update(data, length);
        guard.lock();
        data_ = nullptr;
        changed_.notify_all();
    }
}

} // namespace loomia
