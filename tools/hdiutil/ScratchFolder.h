#pragma once

#include <filesystem>
#include <string>

namespace loomia::tools::hdiutil {

// A private (0700) folder made with mkdtemp inside parent, removed with
// everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder(const std::filesystem::path& parent, const std::string& prefix);
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// $TMPDIR, or /tmp when it is unset.
std::filesystem::path temporaryBase();

} // namespace loomia::tools::hdiutil
