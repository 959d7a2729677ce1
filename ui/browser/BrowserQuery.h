#pragma once

#include "ui/browser/BrowserRows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace loomia {

// The browser's questions about big listings, answered on a worker thread.
// All browsers share one worker, so a burst of typing never keeps several
// cores busy with answers nobody will see; the newest question wins.
class BrowserQuery final {
public:
    using Answer = std::function<void(BrowserRows rows)>;

    BrowserQuery() = default;
    BrowserQuery(const BrowserQuery&) = delete;
    BrowserQuery& operator=(const BrowserQuery&) = delete;
    // Holds (see hold()); an answer still on its way is never given.
    ~BrowserQuery();

    // Asks for the rows of folder and search in listing on the worker.
    // answer runs on the main thread with them, unless a newer question,
    // drop() or the end of this object comes first.
    void ask(std::shared_ptr<BrowserRows::Listing> listing, std::string folder, std::string search,
             Answer answer);
    // Forgets the question in flight: its answer never comes.
    void drop();
    // Stops the question in flight and waits for a worker that is reading
    // its listing now; later ones leave the listing alone.  Call it before
    // the listing the questions read changes or goes.
    void hold();

private:
    // Outlives this object in answers on their way, which check it.
    struct Asked {
        std::uint64_t generation = 0;
    };
    std::shared_ptr<Asked> asked_ = std::make_shared<Asked>();
    std::shared_ptr<std::atomic<bool>> stop_;
    // Held by the worker while it reads a listing.
    std::shared_ptr<std::mutex> reading_ = std::make_shared<std::mutex>();
};

} // namespace loomia
