#include "platform/qt/QtMainQueue.h"

#include <QMetaObject>

#include <utility>

namespace loomia {

QtMainQueue::QtMainQueue() {
    paced_.setSingleShot(true);
    paced_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&paced_, &QTimer::timeout, &context_, [this] { drain(); });
}

void QtMainQueue::post(Block block) {
    {
        const std::lock_guard guard(mutex_);
        pending_.push_back(std::move(block));
        if (std::exchange(scheduled_, true)) {
            return;
        }
    }
    QMetaObject::invokeMethod(
        &context_, [this] { wake(); }, Qt::QueuedConnection);
}

void QtMainQueue::wake() {
    const Clock::duration since = Clock::now() - lastBatch_;
    if (since < pace) {
        paced_.start(std::chrono::duration_cast<std::chrono::milliseconds>(pace - since));
        return;
    }
    drain();
}

void QtMainQueue::drain() {
    lastBatch_ = Clock::now();
    {
        // Blocks posted from now on get a wake-up of their own.  Should a
        // block spin a nested event loop, that wake-up runs the rest there,
        // still oldest first, as one event per block did.
        const std::lock_guard guard(mutex_);
        scheduled_ = false;
    }
    for (;;) {
        Block block;
        {
            const std::lock_guard guard(mutex_);
            if (pending_.empty()) {
                return;
            }
            block = std::move(pending_.front());
            pending_.pop_front();
        }
        block();
    }
}

void QtMainQueue::postDelayed(std::chrono::milliseconds delay, Block block) {
    // Timers belong to the receiving thread; a worker hands the timer start
    // to the main thread first.
    post([this, delay, block = std::move(block)]() mutable {
        QTimer::singleShot(delay, &context_, std::move(block));
    });
}

} // namespace loomia
