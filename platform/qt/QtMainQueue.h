#pragma once

#include "platform/MainQueue.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <mutex>

namespace loomia {

// Posts to the Qt event loop of the thread that made the queue (the main
// thread), in order.  Blocks posted while earlier ones still wait share
// one wake-up of the event loop, and a stream of them is run in batches at
// most every `pace`: a worker that reports every line of a busy tool costs
// the main thread (and the views that follow the model) one turn per
// batch, not one per line.  A block posted after a quiet moment runs at
// the next turn.
class QtMainQueue : public MainQueue {
public:
    static constexpr std::chrono::milliseconds pace{8};

    QtMainQueue();
    void post(Block block) override;
    void postDelayed(std::chrono::milliseconds delay, Block block) override;

private:
    using Clock = std::chrono::steady_clock;

    // Main thread: drains now, or when a pace has passed since the last batch.
    void wake();
    // Main thread: runs the waiting blocks, oldest first.
    void drain();

    QObject context_;
    QTimer paced_;
    Clock::time_point lastBatch_;
    std::mutex mutex_;
    std::deque<Block> pending_;
    // A wake-up is on its way and has not started draining yet.
    bool scheduled_ = false;
};

} // namespace loomia
