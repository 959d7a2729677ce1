#include "engine/process/WriteWatch.h"

#include "engine/files/WorkFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace loomia {

namespace {

struct Space {
    std::uint64_t size = 0;
    std::uint64_t available = 0;
};

// What an unprivileged user may still use: root's reserve stays untouched
// as well.
bool spaceOf(int folder, Space& space) {
    struct statvfs info {};
    if (::fstatvfs(folder, &info) != 0 || info.f_blocks == 0) {
        return false;
    }
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space.size = std::uint64_t{info.f_blocks} * unit;
    space.available = std::uint64_t{info.f_bavail} * unit;
    return true;
}

constexpr std::uint32_t removalEvents = IN_DELETE | IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVE_SELF;
constexpr std::uint32_t growthEvents = IN_CREATE | IN_MOVED_TO;

using Clock = std::chrono::steady_clock;
// How long a tool may take to put something back in the place of what it
// removed.
constexpr Clock::duration replaceGrace = std::chrono::milliseconds(200);

} // namespace

// The removal watch's state, on the watch's thread only.
struct RemovalWatch {
    // Watch descriptor -> the folder's path below the output folder ("" for
    // the output folder itself, else ending in "/").
    std::unordered_map<int, std::string> folders;
    std::string root; // the output folder's path
    int top = -1;     // the output folder's own
    // Items gone whose return has not been seen yet, since when: a tool may
    // replace what it made (7-Zip removes the file that stood for a link
    // and makes the link in its place), and a rename within the tree arrives
    // elsewhere.  Keyed by folder and name, and by the rename's cookie.
    std::map<std::pair<int, std::string>, Clock::time_point> gone;
    std::unordered_map<std::uint32_t, Clock::time_point> movesOut;

    bool waiting() const { return !gone.empty() || !movesOut.empty(); }
    // Whether something went longer ago than the grace allows (or at all,
    // with none).
    bool lost(Clock::duration grace) const {
        const Clock::time_point limit = Clock::now() - grace;
        return std::ranges::any_of(gone, [&](const auto& item) { return item.second <= limit; }) ||
               std::ranges::any_of(movesOut, [&](const auto& item) { return item.second <= limit; });
    }
};

std::uint64_t WriteWatch::margin(std::uint64_t size) {
    constexpr std::uint64_t most = 256ULL << 20;
    return std::min(size / 20, most);
}

WriteWatch::WriteWatch(int folder, int output, std::function<void()> stop)
    : folder_(folder), output_(output), stop_(std::move(stop)) {
    Space space;
    if (folder_ >= 0 && spaceOf(folder_, space)) {
        floor_ = std::min(margin(space.size), space.available / 2);
        watchingSpace_ = true;
    }
    start();
}

WriteWatch::~WriteWatch() {
    stop();
}

void WriteWatch::start() {
    if (!watchingSpace_ && output_ < 0) {
        return;
    }
    wakeUp_ = FileDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (output_ >= 0) {
        removals_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        removalState_ = std::make_unique<RemovalWatch>();
        if (removals_) {
            removalState_->root = "/proc/self/fd/" + std::to_string(output_);
            watchTree("");
        }
    }
    thread_ = std::thread([this] { watch(); });
}

void WriteWatch::stop() {
    if (!thread_.joinable()) {
        return;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp_.get(), &one, sizeof one);
    thread_.join();
    // What arrived after the last read.
    // Whatever is still gone now, the tools have ended: it stays gone.
    Findings seen;
    seen.removed = removals_ && (readRemovals() || removalState_->lost(Clock::duration::zero()));
    record(seen);
    removals_.reset();
    removalState_.reset();
    wakeUp_.reset();
}

void WriteWatch::record(const Findings& seen) {
    std::lock_guard guard(mutex_);
    findings_.outOfSpace = findings_.outOfSpace || seen.outOfSpace;
    findings_.removed = findings_.removed || seen.removed;
}

WriteWatch::Findings WriteWatch::findings() {
    record({.outOfSpace = belowFloor(), .removed = false});
    std::lock_guard guard(mutex_);
    return findings_;
}

WriteWatch::Findings WriteWatch::finish() {
    stop();
    return findings();
}

std::optional<std::uint64_t> WriteWatch::room() const {
    Space space;
    if (!watchingSpace_ || !spaceOf(folder_, space)) {
        return std::nullopt;
    }
    return space.available > floor_ ? space.available - floor_ : 0;
}

bool WriteWatch::belowFloor() const {
    Space space;
    return watchingSpace_ && spaceOf(folder_, space) && space.available < floor_;
}

void WriteWatch::watchTree(const std::string& below) {
    // The output folder's own path is a link to it in /proc, which is
    // followed; below it no link ever is.
    const bool top = below.empty();
    const std::string path = removalState_->root + "/" + below;
    const int watch =
        ::inotify_add_watch(removals_.get(), path.c_str(),
                            removalEvents | growthEvents | IN_ONLYDIR | (top ? 0 : IN_DONT_FOLLOW));
    if (watch < 0) {
        return; // out of watches, or gone already: what is watched still counts
    }
    removalState_->folders[watch] = below;
    if (top) {
        removalState_->top = watch;
    }
    const FileDescriptor folder(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW)));
    if (!folder) {
        return;
    }
    for (const std::string& name : folderNames(folder.get())) {
        struct stat info {};
        if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
            watchTree(below + name + "/");
        }
    }
}

void WriteWatch::expectRemoval(std::string_view path) {
    std::lock_guard guard(mutex_);
    expected_.emplace(path);
}

bool WriteWatch::expected(int watch, std::string_view name) {
    const auto folder = removalState_->folders.find(watch);
    if (folder == removalState_->folders.end()) {
        return false;
    }
    std::lock_guard guard(mutex_);
    return expected_.erase(folder->second + std::string(name)) > 0;
}

bool WriteWatch::readRemovals() {
    alignas(inotify_event) char buffer[64 * 1024];
    RemovalWatch& state = *removalState_;
    bool removed = false;
    for (;;) {
        const ssize_t length = ::read(removals_.get(), buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const std::string_view name = event.len > 0 ? std::string_view(buffer + at + sizeof event) : "";
            at += sizeof event + event.len;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                removed = true; // events were lost: nothing can be vouched for
                continue;
            }
            if ((event.mask & growthEvents) != 0) {
                state.gone.erase({event.wd, std::string(name)});
                if ((event.mask & IN_MOVED_TO) != 0) {
                    state.movesOut.erase(event.cookie);
                }
                const auto folder = state.folders.find(event.wd);
                if ((event.mask & IN_ISDIR) != 0 && !name.empty() && folder != state.folders.end()) {
                    watchTree(folder->second + std::string(name) + "/");
                }
            } else if ((event.mask & IN_MOVED_FROM) != 0) {
                state.movesOut.emplace(event.cookie, Clock::now());
            } else if ((event.mask & IN_DELETE) != 0) {
                if (!expected(event.wd, name)) {
                    state.gone.emplace(std::pair{event.wd, std::string(name)}, Clock::now());
                }
            } else if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0 && event.wd == state.top) {
                // (A folder below goes with an event of its parent's.)
                removed = true;
            }
        }
    }
    return removed || state.lost(replaceGrace);
}

void WriteWatch::watch() {
    pollfd waits[2] = {{wakeUp_.get(), POLLIN, 0}, {removals_ ? removals_.get() : -1, POLLIN, 0}};
    auto nextLook = std::chrono::steady_clock::now();
    for (;;) {
        const auto untilLook = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextLook - std::chrono::steady_clock::now());
        const bool waiting = removalState_ && removalState_->waiting();
        // Woken by events, and for the next look at the space or at what is
        // waiting to come back.
        int timeout = -1;
        if (watchingSpace_) {
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, untilLook.count()));
        } else if (waiting) {
            timeout = intervalMilliseconds;
        }
        ::poll(waits, 2, timeout);
        if ((waits[0].revents & POLLIN) != 0) {
            return;
        }
        Findings seen;
        if (removals_) {
            seen.removed = readRemovals();
        }
        if (std::chrono::steady_clock::now() >= nextLook) {
            seen.outOfSpace = belowFloor();
            nextLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMilliseconds);
        }
        if (seen.outOfSpace || seen.removed) {
            record(seen);
            stop_();
            return;
        }
    }
}

} // namespace loomia
