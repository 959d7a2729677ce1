#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

namespace loomia {

// The copies of dragged entries that drop targets were given as file lists,
// each in a drop folder of its own.  A target that takes a file list reads
// (or moves) the file after the drop has ended, on its own time, and tells
// nobody when it is done; what it does to the copy is watched (inotify), and
// the copy goes once the target has taken it:
// - the drop did not happen or the target refused it: at once;
// - the copy left its folder (the target moved it): at once;
// - the target read it: once nothing holds it open and nothing has touched
//   it for `settled` (a folder copy opens one file after another; a target
//   writing to a slow disk pauses between them);
// - an accepted drop whose copy nobody opens (a target asking the person
//   first, who never answers): after `unread`.
// While any target holds a part of the copy open it stays, whatever the
// time.  A copy whose accesses cannot be watched (the system's watch limit,
// lost events) stays until the program ends.
//
// Main thread only (or any one thread); never blocks.
class DropCopyKeeper {
public:
    using Clock = std::chrono::steady_clock;
    struct Timing {
        Clock::duration settled = std::chrono::seconds(60);
        // As long as the drag's own data lives after an unfinished drop.
        Clock::duration unread = std::chrono::minutes(10);
    };
    using Key = std::uint64_t;

    DropCopyKeeper();
    explicit DropCopyKeeper(Timing timing);
    DropCopyKeeper(const DropCopyKeeper&) = delete;
    DropCopyKeeper& operator=(const DropCopyKeeper&) = delete;
    // Leaves the copies where they are (the program's end removes the
    // drag folder with them).
    ~DropCopyKeeper();

    void setTiming(Timing timing) { timing_ = timing; }
    // Readable whenever accesses wait to be read: hand it to the event loop
    // and call update() then.  -1 when the system offers no watching.
    int descriptor() const { return watch_; }

    // From now on the copy `item`, alone in its drop folder `folder`, is
    // watched and kept; the folder goes with the copy.  Call it before any
    // target can know the copy.
    Key keep(std::filesystem::path folder, std::filesystem::path item);
    // The drop the copy was made for has ended: taken by its target
    // (accepted) or not.
    void dropEnded(Key key, bool accepted, Clock::time_point now);
    // Removes the copy now (delivered elsewhere, or not wanted).
    void forget(Key key);

    // Reads the accesses that wait, removes the copies that may go, and says
    // when to look again at the latest (none: only new accesses or calls
    // change anything).
    std::optional<Clock::time_point> update(Clock::time_point now);

    bool holds(Key key) const { return copies_.contains(key); }
    std::size_t size() const { return copies_.size(); }

private:
    struct Copy {
        std::filesystem::path folder;
        std::filesystem::path item;
        bool watched = false;
        enum class Drop { pending, accepted, refused } drop = Drop::pending;
        Clock::time_point droppedAt{};
        // Opens seen minus closes seen, over every watched folder (a folder
        // opened is seen by its own watch and its parent's: both count, and
        // so do both closes).
        std::int64_t open = 0;
        bool read = false;
        std::optional<Clock::time_point> lastAccess;
    };

    void readAccesses(Clock::time_point now);
    bool watch(Key key, Copy& copy);
    // When the copy may go (none: not on time alone).
    std::optional<Clock::time_point> goesAt(const Copy& copy) const;
    void remove(std::map<Key, Copy>::iterator copy);

    Timing timing_;
    int watch_ = -1;
    Key next_ = 1;
    std::map<Key, Copy> copies_;
    // Which copy each watched folder belongs to.
    struct Watch {
        Key key;
        bool dropFolder;
    };
    std::map<int, Watch> watches_;
};

} // namespace loomia
