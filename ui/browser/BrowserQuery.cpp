/*
 * Runs browser queries on one shared worker thread and hands answers back to the main thread. Each
 * question carries a stop flag and the generation it was asked in; drop, which ask calls first,
 * bumps the generation so only the newest answer is delivered, and the shared reading mutex lets
 * hold wait out a worker still reading.
 */
#include "ui/browser/BrowserQuery.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace loomia {

namespace {

// One thread for every browser's questions.
QThreadPool& queryPool() {
    // Parented to the application so the pool goes with it; one thread at most serializes every
    // browser's questions.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(qApp);
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

BrowserQuery::~BrowserQuery() {
    hold();
}

void BrowserQuery::ask(std::shared_ptr<BrowserRows::Listing> listing, std::string folder, std::string search,
                       Answer answer) {
    drop();
    stop_ = std::make_shared<std::atomic<bool>>(false);
    queryPool().start([asked = std::weak_ptr<Asked>(asked_), generation = asked_->generation, stop = stop_,
                       reading = reading_, listing = std::move(listing), folder = std::move(folder),
                       search = std::move(search), answer = std::move(answer)] {
        const std::lock_guard hold(*reading);
        if (stop->load()) {
            return; // a newer question or a new listing came first
        }
        std::optional<BrowserRows> rows = BrowserRows::query(*listing, folder, search, stop.get());
        if (!rows) {
            return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [asked, generation, answer, rows = std::move(*rows)] {
                const std::shared_ptr<Asked> still = asked.lock();
                if (still && still->generation == generation) {
                    answer(rows);
                }
            },
            Qt::QueuedConnection);
    });
}

void BrowserQuery::drop() {
    ++asked_->generation;
    if (stop_) {
        stop_->store(true);
        stop_.reset();
    }
}

void BrowserQuery::hold() {
    if (stop_) {
        stop_->store(true);
    }
    // Taking and releasing the lock waits until a worker inside its read has left.
    const std::lock_guard wait(*reading_);
}

} // namespace loomia
