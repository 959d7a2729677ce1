/*
 * Drives a DropCopyKeeper from the event loop: calls that change its state, activity on the
 * keeper's descriptor and a single-shot timer all lead to update, which lets the keeper act and
 * sets the timer for the next moment it names.
 */
#include "ui/browser/DropCopyWatcher.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <limits>

namespace loomia {

DropCopyWatcher& DropCopyWatcher::instance() {
    static QPointer<DropCopyWatcher> watcher;
    // QPointer resets when the application deletes the watcher, so a later call makes a new one.
    if (!watcher) {
        watcher = new DropCopyWatcher; // the application's child
    }
    return *watcher;
}

DropCopyWatcher::DropCopyWatcher() : QObject(QCoreApplication::instance()) {
    // Without a valid descriptor accesses are never read, and only calls and the timer drive
    // updates.
    if (keeper_.descriptor() >= 0) {
        accesses_ = new QSocketNotifier(keeper_.descriptor(), QSocketNotifier::Read, this);
        connect(accesses_, &QSocketNotifier::activated, this, [this] { update(); });
    }
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, [this] { update(); });
}

DropCopyKeeper::Key DropCopyWatcher::keep(std::filesystem::path folder, std::filesystem::path item) {
    return keeper_.keep(std::move(folder), std::move(item));
}

void DropCopyWatcher::dropEnded(DropCopyKeeper::Key key, bool accepted) {
    keeper_.dropEnded(key, accepted, DropCopyKeeper::Clock::now());
    update();
}

void DropCopyWatcher::forget(DropCopyKeeper::Key key) {
    keeper_.forget(key);
}

void DropCopyWatcher::setTiming(DropCopyKeeper::Timing timing) {
    keeper_.setTiming(timing);
    update();
}

void DropCopyWatcher::update() {
    const DropCopyKeeper::Clock::time_point now = DropCopyKeeper::Clock::now();
    const std::optional<DropCopyKeeper::Clock::time_point> next = keeper_.update(now);
    if (!next) {
        next_.stop();
        return;
    }
    // Rounded up so the timer does not fire just before the moment; clamped to QTimer's int range,
    // and a moment already past gives 0, an immediate look.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
    next_.start(std::clamp<std::chrono::milliseconds>(
        wait, std::chrono::milliseconds(0), std::chrono::milliseconds(std::numeric_limits<int>::max())));
}

} // namespace loomia
