#include "platform/qt/QtMainQueue.h"

#include <QMetaObject>
#include <QTimer>

namespace loomia {

QtMainQueue::QtMainQueue() = default;

void QtMainQueue::post(Block block) {
    QMetaObject::invokeMethod(&context_, std::move(block), Qt::QueuedConnection);
}

void QtMainQueue::postDelayed(std::chrono::milliseconds delay, Block block) {
    // Timers belong to the receiving thread; a worker hands the timer start
    // to the main thread first.
    post([this, delay, block = std::move(block)]() mutable {
        QTimer::singleShot(delay, &context_, std::move(block));
    });
}

} // namespace loomia
