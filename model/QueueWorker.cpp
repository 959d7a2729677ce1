#include "model/QueueWorker.h"

#include <condition_variable>
#include <mutex>

namespace loomia {

struct QueueWorker::State {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

QueueWorker::~QueueWorker() {
    finish(std::chrono::seconds(5));
}

void QueueWorker::launch(std::function<void()> work) {
    if (thread_.joinable()) {
        // The previous run has posted its end; it only has to return.
        thread_.join();
    }
    state_ = std::make_shared<State>();
    thread_ = std::thread([state = state_, work = std::move(work)]() mutable {
        work();
        // Whatever the work held goes before the owner is told it ended.
        work = nullptr;
        std::lock_guard guard(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
}

bool QueueWorker::finish(std::chrono::milliseconds limit) {
    if (!thread_.joinable()) {
        return true;
    }
    bool done = false;
    {
        std::unique_lock lock(state_->mutex);
        done = state_->ended.wait_for(lock, limit, [this] { return state_->done; });
    }
    if (done) {
        thread_.join();
    } else {
        thread_.detach();
    }
    state_.reset();
    return done;
}

} // namespace loomia
