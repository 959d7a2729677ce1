#pragma once

#include <chrono>
#include <functional>

namespace loomia {

// Runs functions on the main (user-interface) thread, in the order they were
// posted.  Workers use it to hand their updates to the model.
class MainQueue {
public:
    using Block = std::function<void()>;
    virtual ~MainQueue() = default;
    // Any thread.
    virtual void post(Block block) = 0;
    // Any thread; runs the block no earlier than `delay` from now.
    virtual void postDelayed(std::chrono::milliseconds delay, Block block) = 0;
};

} // namespace loomia
