#pragma once

#include <filesystem>

namespace loomia::xad {

// True when a RAR 5 file's end-of-archive header says another volume
// follows.  False for RAR 4, for encrypted headers and for unreadable files.
bool continuesInNextVolume(const std::filesystem::path& file);

// lsar and unar find the volumes of a RAR 5 set only by new-style names
// (name.part1.rar, name.part2.rar, ...); given name.rar of a set named the
// old way (name.rar, name.r00, name.r01, ...) they read the first volume
// alone and report success without the entries that continue.  For such a
// set this object makes new-style links to the volumes in a private
// temporary folder (mode 0700), removed when it goes.
class VolumeLinks {
public:
    explicit VolumeLinks(const std::filesystem::path& archive);
    VolumeLinks(const VolumeLinks&) = delete;
    VolumeLinks& operator=(const VolumeLinks&) = delete;
    ~VolumeLinks();

    // The file to read: the link to the first volume, or the archive itself.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

// A fresh folder "<prefix>-XXXXXX" (mode 0700) in $TMPDIR or /tmp.
std::filesystem::path makePrivateFolder(const char* prefix);

} // namespace loomia::xad
