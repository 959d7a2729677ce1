#pragma once

#include <filesystem>
#include <string>

namespace loomia::test {

// A small tree for round trips: nested folders, an empty folder, a name with
// blanks and umlauts, and a random file of `randomSize` bytes.  Returns the
// tree's top folder ("Sammlung") inside `parent`.
std::filesystem::path makeSampleTree(const std::filesystem::path& parent, std::size_t randomSize = 3 << 20);

// `size` bytes that do not compress, the same for the same seed.
std::string randomBytes(std::size_t size, unsigned seed);

// Empty when both trees hold the same folders and files with the same bytes
// (symbolic links not followed); otherwise a text naming the first difference.
std::string treeDifference(const std::filesystem::path& expected, const std::filesystem::path& actual);

} // namespace loomia::test
