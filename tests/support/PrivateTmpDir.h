#pragma once

#include <filesystem>
#include <string>

namespace loomia::test {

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
