#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace loomia::test {

// What a folder tree holds, item by item, for comparing a copy or an
// unpacked archive with its source.  Symbolic links are recorded, not followed.
struct TreeItem {
    char type = '?'; // 'f' file, 'd' folder, 'l' symbolic link, 's' other
    mode_t permissions = 0;
    std::int64_t mtimeSeconds = 0;
    long mtimeNanoseconds = 0;
    std::string contents;    // file bytes or link target
    std::uint64_t inode = 0; // for checking hard links
};

using TreeSnapshot = std::map<std::string, TreeItem>; // relative path → item

TreeSnapshot snapshotTree(const std::filesystem::path& root);

// Which properties two snapshots must share.
struct TreeComparison {
    bool permissions = true;
    bool times = true;
    bool nanoseconds = false; // times to the nanosecond rather than the second
    bool folderTimes = true;
};

// Empty when equal, otherwise a description of the first differences.
std::string treeDifferences(const TreeSnapshot& expected, const TreeSnapshot& actual,
                            const TreeComparison& comparison = {});

} // namespace loomia::test
