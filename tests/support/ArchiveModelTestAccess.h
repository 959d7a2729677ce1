#pragma once

#include "model/ArchiveModel.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace loomia {

// Sets the run state that only the model's own members change, for tests
// that look at one state without running a queue.
struct ArchiveModelTestAccess {
    static void setRunningEngine(ArchiveModel& model, std::shared_ptr<ArchiveEngine> engine) {
        model.engine_ = std::move(engine);
    }
    static void setCancelled(ArchiveModel& model, bool cancelled) { model.cancelled_ = cancelled; }
    // One queue item's change as the queue run makes it.
    static void updateQueueItem(ArchiveModel& model, std::size_t index,
                                const std::function<void(ArchiveQueueItem&)>& change) {
        model.updateQueueItem(index, change);
    }
};

} // namespace loomia
