#pragma once

#include <filesystem>
#include <string>

namespace loomia::test {

// A small tree for round trips: nested folders, an empty folder, a name with
// blanks and umlauts, and a random file of `randomBytes` bytes.  Returns the
// tree's top folder ("Sammlung") inside `parent`.
std::filesystem::path makeSampleTree(const std::filesystem::path& parent, std::size_t randomBytes = 3 << 20);

// Empty when both trees hold the same folders and files with the same bytes
// (symbolic links not followed); otherwise a text naming the first difference.
std::string treeDifference(const std::filesystem::path& expected, const std::filesystem::path& actual);

// Sets TMPDIR to a folder of its own for the lifetime of the object, so the
// engine's work folders can be counted without other programs' interfering.
class PrivateTmpDir {
public:
    explicit PrivateTmpDir(const std::filesystem::path& folder);
    PrivateTmpDir(const PrivateTmpDir&) = delete;
    PrivateTmpDir& operator=(const PrivateTmpDir&) = delete;
    ~PrivateTmpDir();

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

} // namespace loomia::test
