#pragma once

#include "updates/framework/UpdateError.h"
#include "updates/framework/UpdateItem.h"

namespace loomia::updates {

// The two questions the updater asks its owner.  A "no" may fill `error`
// (never null); the updater then reports that error through the driver when
// the user started the check, and stays silent for a scheduled one.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // Before every check, scheduled or user-started.
    virtual bool mayPerformUpdateCheck(UpdateError* error) = 0;
    // Before a found update is offered, and again before it is installed.
    virtual bool mayProceedWithUpdate(const UpdateItem& item, UpdateError* error) = 0;
};

} // namespace loomia::updates
