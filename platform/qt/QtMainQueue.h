#pragma once

#include "platform/MainQueue.h"

#include <QObject>

namespace loomia {

// Posts to the Qt event loop of the thread that made the queue (the main
// thread).  Queued calls on one context object keep their order.
class QtMainQueue : public MainQueue {
public:
    QtMainQueue();
    void post(Block block) override;
    void postDelayed(std::chrono::milliseconds delay, Block block) override;

private:
    QObject context_;
};

} // namespace loomia
