#include "platform/ManualMainQueue.h"

#include <algorithm>

namespace loomia {

// Notified under the lock: once a waiter can see the block, the poster no
// longer touches the queue, so a test may destroy it right then.
void ManualMainQueue::post(Block block) {
    std::lock_guard guard(mutex_);
    ready_.push_back(std::move(block));
    posted_.notify_all();
}

void ManualMainQueue::postDelayed(std::chrono::milliseconds delay, Block block) {
    std::lock_guard guard(mutex_);
    delayed_.push_back({now_ + delay, order_++, std::move(block)});
    posted_.notify_all();
}

void ManualMainQueue::advance(std::chrono::milliseconds by) {
    std::lock_guard guard(mutex_);
    now_ += by;
    // Due blocks join the FIFO in the order of their due time, then posting.
    std::stable_sort(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    auto firstLater =
        std::find_if(delayed_.begin(), delayed_.end(), [this](const Delayed& d) { return d.due > now_; });
    for (auto it = delayed_.begin(); it != firstLater; ++it) {
        ready_.push_back(std::move(it->block));
    }
    delayed_.erase(delayed_.begin(), firstLater);
}

std::size_t ManualMainQueue::drain() {
    std::size_t ran = 0;
    for (;;) {
        Block block;
        {
            std::lock_guard guard(mutex_);
            if (ready_.empty()) {
                return ran;
            }
            block = std::move(ready_.front());
            ready_.pop_front();
        }
        block();
        ++ran;
    }
}

bool ManualMainQueue::drainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        drain();
        if (done()) {
            return true;
        }
        std::unique_lock lock(mutex_);
        if (!posted_.wait_until(lock, end, [this] { return !ready_.empty(); })) {
            lock.unlock();
            drain();
            return done();
        }
    }
}

std::size_t ManualMainQueue::pending() const {
    std::lock_guard guard(mutex_);
    return ready_.size() + delayed_.size();
}

} // namespace loomia
