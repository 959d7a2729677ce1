#pragma once

#include "platform/MainQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace loomia {

// The test version: blocks wait in a FIFO until the test drains them on its
// own thread; delayed blocks wait for the test to advance a virtual clock.
class ManualMainQueue : public MainQueue {
public:
    void post(Block block) override;
    void postDelayed(std::chrono::milliseconds delay, Block block) override;

    // Runs every block that is due, also those posted while draining; returns
    // how many ran.
    std::size_t drain();
    // Drains as blocks arrive until `done` holds or the time is up.
    bool drainUntil(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000));
    // Moves the virtual clock on (due delayed blocks then run at the next drain).
    void advance(std::chrono::milliseconds by);
    std::size_t pending() const;

private:
    struct Delayed {
        std::chrono::milliseconds due;
        std::size_t order;
        Block block;
    };
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Block> ready_;
    std::vector<Delayed> delayed_;
    std::chrono::milliseconds now_{0};
    std::size_t order_ = 0;
};

} // namespace loomia
