/*
 * Checks that an extracted folder holds exactly the four entries that RarArchives writes, with
 * their expected contents.
 */
#include "RarArchives.h"

#include <gtest/gtest.h>

#include <set>

namespace loomia::test {

void RarArchives::expectExtracted(const std::filesystem::path& folder) {
    // Every nested path, folders included, is collected relative to folder, so any extra or
    // missing entry breaks the set equality.
    std::set<std::string> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        found.insert(std::filesystem::relative(item.path(), folder).string());
    }
    EXPECT_EQ(found, (std::set<std::string>{"hello.txt", "dir", "dir/inner.txt", "empty.txt"}));
    EXPECT_EQ(readFile(folder / "hello.txt"), "Hello RAR\n");
    EXPECT_EQ(readFile(folder / "dir/inner.txt"), bigData);
    EXPECT_EQ(readFile(folder / "empty.txt"), "");
}

} // namespace loomia::test
