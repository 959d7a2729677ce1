#pragma once

#include "engine/process/FileDescriptor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace loomia {

struct RemovalWatch;

// Watches what the tools of a read write, on a thread of its own, for as
// long as the read runs, and stops the running tools at once when
// - the free space of the file system they write to falls below a floor: an
//   archive that expands far beyond its size (a bomb) must not fill the
//   disk.  The floor is a margin that scales with the file system, but
//   never more than half of what was free when the read began, so a read
//   that writes little still runs on an almost full disk;
// - something extracted is removed or moved away meanwhile (someone emptying
//   the target while the extraction runs): what lands would not be what the
//   archive holds.  The tools never remove what they extracted; the engine
//   says which of its own removals to expect (expectRemoval).
class WriteWatch {
public:
    // The margin kept free on a file system of `size` bytes: 5 % of it, at
    // most 256 MiB.
    static std::uint64_t margin(std::uint64_t size);
    // How often the free space is looked at.
    static constexpr int intervalMilliseconds = 20;

    struct Findings {
        bool outOfSpace = false;
        bool removed = false;
    };

    // folder: open, on the watched file system (not owned); a file system
    // that does not tell its size is not watched for space.  output: the
    // open folder (not owned) whose tree nobody may take anything from; -1:
    // none.  stop: ends the running tools; called on the watch's thread.
    WriteWatch(int folder, int output, std::function<void()> stop);
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
    ~WriteWatch();

    // The engine is about to remove the item at this path below the output
    // folder itself (any thread).
    void expectRemoval(std::string_view path);

    // How many more bytes may be written before the free space reaches the
    // floor (a bound on every file a tool makes); none when the space is
    // not watched.
    std::optional<std::uint64_t> room() const;

    // What was seen so far, with the free space looked at once more (a tool
    // that ended between two looks may have filled it all the same).
    Findings findings();
    // Ends the watch; what it saw.
    Findings finish();

private:
    void start();
    void stop();
    bool belowFloor() const;
    // Watches the folder at this path below the output folder ("" or
    // ending in "/") and the folders below it.
    void watchTree(const std::string& below);
    // Whether the removal of `name` in the watched folder was expected.
    bool expected(int watch, std::string_view name);
    // Reads the removal watch's events; true when something was removed.
    bool readRemovals();
    void watch();
    void record(const Findings& seen);

    const int folder_;
    const int output_;
    std::function<void()> stop_;
    std::uint64_t floor_ = 0;
    bool watchingSpace_ = false;
    // The removal watch (inotify) and its folders: the watch's thread's.
    FileDescriptor removals_;
    std::unique_ptr<RemovalWatch> removalState_;
    // Ends the thread's wait.
    FileDescriptor wakeUp_;
    std::mutex mutex_;
    Findings findings_;
    std::unordered_set<std::string> expected_;
    std::thread thread_;
};

// The first two lines of the failure when the space ran out; the place's
// path follows on a line of its own.
inline constexpr std::string_view notEnoughSpaceMessage =
    "Nicht genug freier Speicher.\nDer Vorgang wurde angehalten, bevor der Speicher voll war; was er "
    "geschrieben hatte, ist entfernt.";

} // namespace loomia
