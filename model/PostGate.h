#pragma once

#include "platform/MainQueue.h"

#include <mutex>

namespace loomia {

// The way from worker threads to the main queue, closed by the model when it
// goes away.  A worker that outlives its model (a tool that would not stop
// in time) then drops its updates here instead of reaching a main queue that
// may already be gone with the application.
class PostGate {
public:
    explicit PostGate(MainQueue& queue) : queue_(&queue) {}

    // Any thread; returns false (and drops the block) once closed.
    bool post(MainQueue::Block block) {
        std::lock_guard guard(mutex_);
        if (!queue_) {
            return false;
        }
        queue_->post(std::move(block));
        return true;
    }
    void close() {
        std::lock_guard guard(mutex_);
        queue_ = nullptr;
    }

private:
    std::mutex mutex_;
    MainQueue* queue_;
};

} // namespace loomia
