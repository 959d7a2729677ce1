/*
 * Checks the free space of the workspace's file system on a thread of its own every interval and
 * calls stop once it drops below a floor fixed at construction. finish ends the checking and
 * reports whether the floor was crossed; the watch thread and finish share ending_ and ranOut_
 * under mutex_.
 */
#include "engine/process/SpaceWatch.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>

namespace loomia {

namespace {

struct Space {
    std::uint64_t size = 0;
    std::uint64_t available = 0;
};

// What an unprivileged user may still use: root's reserve stays untouched
// as well.
bool spaceOf(int folder, Space& space) {
    struct statvfs info {};
    if (::fstatvfs(folder, &info) != 0 || info.f_blocks == 0) {
        return false;
    }
    // f_frsize is the unit of f_blocks and f_bavail; f_bsize is used when it is 0.
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space.size = std::uint64_t{info.f_blocks} * unit;
    space.available = std::uint64_t{info.f_bavail} * unit;
    return true;
}

} // namespace

std::uint64_t SpaceWatch::margin(std::uint64_t size) {
    constexpr std::uint64_t most = 256ULL << 20;
    return std::min(size / 20, most);
}

SpaceWatch::SpaceWatch(int folder, std::function<void()> stop) : folder_(folder), stop_(std::move(stop)) {
    Space space;
    if (folder_ < 0 || !spaceOf(folder_, space)) {
        return;
    }
    // Example: a 100 GiB file system gives a margin of 256 MiB, since 5 % would be 5 GiB; with 300
    // MiB free, the floor becomes 150 MiB.
    floor_ = std::min(margin(space.size), space.available / 2);
    active_ = true;
    thread_ = std::thread([this] { watch(); });
}

SpaceWatch::~SpaceWatch() {
    finish();
}

bool SpaceWatch::belowFloor() const {
    Space space;
    return spaceOf(folder_, space) && space.available < floor_;
}

void SpaceWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        // wait_for also returns when notified, so finish cuts the wait short.
        wake_.wait_for(lock, std::chrono::milliseconds(intervalMilliseconds));
        if (ending_) {
            return;
        }
        if (belowFloor()) {
            ranOut_ = true;
            // stop_ runs without the lock, so finish can take it meanwhile and then wait in join.
            lock.unlock();
            stop_();
            return;
        }
    }
}

bool SpaceWatch::finish() {
    if (!active_) {
        return false;
    }
    {
        std::lock_guard guard(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    // A tool that ended between two looks may have filled it all the same.
    return ranOut_ || belowFloor();
}

} // namespace loomia
