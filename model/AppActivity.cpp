#include "model/AppActivity.h"

#include <mutex>

namespace loomia {

namespace {

struct Probe {
    std::mutex mutex;
    std::function<bool()> function;
};

Probe& probe() {
    static Probe shared;
    return shared;
}

} // namespace

bool AppActivity::busy() {
    std::function<bool()> function;
    {
        std::lock_guard lock(probe().mutex);
        function = probe().function;
    }
    // Called outside the lock: the function may take locks of its own.
    return function ? function() : false;
}

void AppActivity::setBusy(std::function<bool()> function) {
    std::lock_guard lock(probe().mutex);
    probe().function = std::move(function);
}

} // namespace loomia
