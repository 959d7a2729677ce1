#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace loomia {

// Watches the free space of the file system a reading tool writes to (its
// workspace) while it runs, and stops the tool before that file system is
// full: an archive that expands far beyond its size (a bomb) must not fill
// the disk.  The floor is a margin that scales with the file system, but
// never more than half of what was free when the tool started, so a tool
// that writes little still runs on an almost full disk.
class SpaceWatch {
public:
    // The margin kept free on a file system of `size` bytes: 5 % of it, at
    // most 256 MiB.
    static std::uint64_t margin(std::uint64_t size);
    // How often the free space is looked at while a tool runs.
    static constexpr int intervalMilliseconds = 20;

    // folder: open, on the watched file system (not owned).  stop: ends the
    // tools; called on the watch's own thread.  A file system that does not
    // tell its size is not watched.
    SpaceWatch(int folder, std::function<void()> stop);
    SpaceWatch(const SpaceWatch&) = delete;
    SpaceWatch& operator=(const SpaceWatch&) = delete;
    ~SpaceWatch();

    // Ends the watch; then tells whether the free space fell below the
    // floor while the tool ran or by its end.
    bool finish();

private:
    bool belowFloor() const;
    void watch();

    const int folder_;
    std::function<void()> stop_;
    std::uint64_t floor_ = 0;
    bool active_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    bool ranOut_ = false;
    std::thread thread_;
};

// The first two lines of the failure when the space ran out; the place's
// path follows on a line of its own.
inline constexpr std::string_view notEnoughSpaceMessage =
    "Nicht genug freier Speicher.\nDer Vorgang wurde angehalten, bevor der Speicher voll war; was er "
    "geschrieben hatte, ist entfernt.";

} // namespace loomia
