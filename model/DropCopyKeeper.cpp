/*
 * Keeps copies of dragged entries until their drop targets are done with them, by watching each
 * copy and its drop folder through one nonblocking inotify instance. keep() registers a copy with
 * its watches, dropEnded() records the drop's outcome, and update() drains waiting events into
 * per-copy open counts and access times. goesAt() then decides from these which copies may go.
 * Each watch descriptor in watches_ maps back to its copy's key in copies_, and remove() clears
 * both maps' entries together with the drop folder.
 */
#include "model/DropCopyKeeper.h"

#include "model/ArchiveDragFolders.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace loomia {

namespace fs = std::filesystem;

namespace {

// IN_ONLYDIR makes adding a watch fail on anything but a folder. IN_MOVED_FROM and IN_DELETE only
// refresh lastAccess, because goesAt() learns that a copy left its folder by checking whether the
// copy still exists.
constexpr std::uint32_t watchedEvents =
    IN_OPEN | IN_ACCESS | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

// lstat counts a copy that is itself a symlink as present even when the link's target is gone.
bool itemExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

DropCopyKeeper::DropCopyKeeper() : DropCopyKeeper(Timing{}) {}

// If inotify_init1 fails, watch_ is -1 and every copy counts as unwatched. Only a refused drop, or
// a copy that is gone from its folder, then lets a copy go.
DropCopyKeeper::DropCopyKeeper(Timing timing)
    : timing_(timing), watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

DropCopyKeeper::~DropCopyKeeper() {
    if (watch_ >= 0) {
        ::close(watch_);
    }
}

// Keys start at 1 and only grow, so a forgotten key is never reused. The map entry exists before
// watch() runs so that the watches can name its key. If watching fails partway, the watches
// already added stay recorded and go with the copy.
DropCopyKeeper::Key DropCopyKeeper::keep(fs::path folder, fs::path item) {
    const Key key = next_++;
    Copy& copy = copies_[key];
    copy.folder = std::move(folder);
    copy.item = std::move(item);
    copy.watched = watch(key, copy);
    return key;
}

// The drop folder and, for a folder entry, every folder inside it: inotify
// reports what happens to the items of a watched folder, not deeper.
bool DropCopyKeeper::watch(Key key, Copy& copy) {
    if (watch_ < 0) {
        return false;
    }
    const auto add = [&](const fs::path& folder, bool dropFolder = false) {
        const int descriptor = ::inotify_add_watch(watch_, folder.c_str(), watchedEvents | IN_DONT_FOLLOW);
        if (descriptor < 0) {
            return false;
        }
        watches_[descriptor] = Watch{.key = key, .dropFolder = dropFolder};
        return true;
    };
    if (!add(copy.folder, true)) {
        return false;
    }
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(copy.item, error))) {
        return true;
    }
    if (!add(copy.item)) {
        return false;
    }
    // An error while listing ends the walk and the copy counts as unwatched, since a folder inside
    // it without a watch could be read unseen.
    for (fs::recursive_directory_iterator it(copy.item, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error) && !add(it->path())) {
            return false;
        }
    }
    return !error;
}

// Only the first outcome counts. A second call, or a call for a key that was forgotten, changes
// nothing.
void DropCopyKeeper::dropEnded(Key key, bool accepted, Clock::time_point now) {
    const auto copy = copies_.find(key);
    if (copy != copies_.end() && copy->second.drop == Copy::Drop::pending) {
        copy->second.drop = accepted ? Copy::Drop::accepted : Copy::Drop::refused;
        copy->second.droppedAt = now;
    }
}

void DropCopyKeeper::forget(Key key) {
    const auto copy = copies_.find(key);
    if (copy != copies_.end()) {
        remove(copy);
    }
}

void DropCopyKeeper::readAccesses(Clock::time_point now) {
    if (watch_ < 0) {
        return;
    }
    alignas(inotify_event) std::array<char, 16384> buffer{};
    for (;;) {
        const ssize_t length = ::read(watch_, buffer.data(), buffer.size());
        if (length <= 0) {
            return; // EAGAIN: all read
        }
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            // Events are packed at offsets that depend on each name's length, so the header is
            // copied out with memcpy. The name itself is read in place, right after the header.
            std::memcpy(&event, buffer.data() + at, sizeof event);
            // Example: a 16-byte header whose len is 16 moves at forward by 32 bytes, to the start
            // of the next event.
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                // Opens may have gone unseen: nothing is known any more.
                for (auto& [key, copy] : copies_) {
                    // Once a copy is marked unwatched it never becomes watched again.
                    copy.watched = false;
                }
                continue;
            }
            const auto owner = watches_.find(event.wd);
            if (owner == watches_.end()) {
                continue;
            }
            // The kernel has dropped this watch and may reuse its descriptor, so the mapping must
            // go.
            if ((event.mask & IN_IGNORED) != 0) {
                watches_.erase(owner);
                continue;
            }
            const auto copy = copies_.find(owner->second.key);
            if (copy == copies_.end()) {
                continue;
            }
            Copy& seen = copy->second;
            // Of the drop folder only the copy counts: listing the folder
            // (as anyone looking into the temporary directory does) is not
            // reading the copy.
            if (owner->second.dropFolder &&
                (event.len == 0 ||
                 seen.item.filename().native() != std::string_view(buffer.data() + at - event.len))) {
                continue;
            }
            if ((event.mask & IN_OPEN) != 0) {
                ++seen.open;
                seen.read = true;
            }
            if ((event.mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0) {
                // The count is clamped at zero, so a close whose open was never seen cannot make
                // it negative.
                seen.open = std::max<std::int64_t>(0, seen.open - 1);
            }
            seen.lastAccess = now;
        }
    }
}

std::optional<DropCopyKeeper::Clock::time_point> DropCopyKeeper::goesAt(const Copy& copy) const {
    switch (copy.drop) {
    case Copy::Drop::pending:
        return std::nullopt;
    case Copy::Drop::refused:
        return Clock::time_point::min();
    case Copy::Drop::accepted:
        break;
    }
    if (!itemExists(copy.item)) {
        return Clock::time_point::min(); // moved away by the target
    }
    if (!copy.watched || copy.open > 0) {
        return std::nullopt;
    }
    if (copy.read) {
        // Example: dropped at 0 s, last event at 5 s, settled 60 s: the copy goes at 65 s.
        // Accesses seen before the drop ended count from droppedAt instead.
        return std::max(copy.droppedAt, copy.lastAccess.value_or(copy.droppedAt)) + timing_.settled;
    }
    return copy.droppedAt + timing_.unread;
}

std::optional<DropCopyKeeper::Clock::time_point> DropCopyKeeper::update(Clock::time_point now) {
    readAccesses(now);
    std::optional<Clock::time_point> next;
    for (auto copy = copies_.begin(); copy != copies_.end();) {
        const std::optional<Clock::time_point> goes = goesAt(copy->second);
        if (goes && *goes <= now) {
            // Advancing the iterator before remove() keeps the loop valid, because erasing from a
            // std::map invalidates only the erased element.
            const auto gone = copy++;
            remove(gone);
            continue;
        }
        if (goes) {
            next = next ? std::min(*next, *goes) : *goes;
        }
        ++copy;
    }
    return next;
}

// The copy's watches leave the kernel and the map before its folder is deleted. The IN_IGNORED
// events the kernel sends afterwards find no owner and are skipped.
void DropCopyKeeper::remove(std::map<Key, Copy>::iterator copy) {
    for (auto watch = watches_.begin(); watch != watches_.end();) {
        if (watch->second.key == copy->first) {
            ::inotify_rm_watch(watch_, watch->first);
            watch = watches_.erase(watch);
        } else {
            ++watch;
        }
    }
    ArchiveDragFolders::removeDropFolder(copy->second.folder);
    copies_.erase(copy);
}

} // namespace loomia
