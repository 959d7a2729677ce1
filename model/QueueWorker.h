#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace loomia {

// The one thread of a queue run.  It is joined when it has ended; a thread
// that does not end within the given time is detached rather than left
// joinable, so neither a new run nor the owner's destruction can crash on
// it.  Whatever the work needs must then be owned by the work itself.
class QueueWorker {
public:
    QueueWorker() = default;
    QueueWorker(const QueueWorker&) = delete;
    QueueWorker& operator=(const QueueWorker&) = delete;
    // Waits briefly for a thread still running (see finish()).
    ~QueueWorker();

    // Finishes any earlier thread first (without a time limit), then runs
    // `work` on a new one.
    void launch(std::function<void()> work);
    // Waits up to `limit` for the thread to end, then joins it, or detaches
    // it when it still runs.  True when no thread is left running.
    bool finish(std::chrono::milliseconds limit);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace loomia
