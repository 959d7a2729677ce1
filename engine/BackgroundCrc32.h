#pragma once

#include "engine/Crc32.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace loomia {

// Checksums chunks on a second thread, one at a time and in order, so the
// CRC of one chunk is computed while the next is read and the current one
// written: verification then costs next to nothing in wall time.
class BackgroundCrc32 {
public:
    BackgroundCrc32();
    BackgroundCrc32(const BackgroundCrc32&) = delete;
    BackgroundCrc32& operator=(const BackgroundCrc32&) = delete;
    ~BackgroundCrc32();

    // Waits until the previous chunk is done, then starts on this one.  The
    // bytes must stay unchanged until the next add() or finish() returns.
    void add(const void* data, std::size_t length);
    // Waits for every chunk added since the last finish(); returns their CRC
    // and starts over.
    std::uint32_t finish();

private:
    void work();
    void waitIdle(std::unique_lock<std::mutex>& guard);

    std::mutex mutex_;
    std::condition_variable changed_;
    const void* data_ = nullptr; // the chunk being checksummed, if any
    std::size_t length_ = 0;
    bool stopping_ = false;
    Crc32 crc_;
    std::thread thread_;
};

} // namespace loomia
