#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace loomia {

// Removes what a pack wrote unless the pack finished: the destination and,
// for a split pack, the volumes named after it that were not there before.
// A tool that failed or was cancelled leaves a truncated archive behind that
// looks like a finished one, so it must not stay.
class PackOutputGuard {
public:
    // rarVolumes: nothing for a pack without volumes, otherwise whether the
    // volumes follow RAR's naming.
    PackOutputGuard(std::filesystem::path destination, std::optional<bool> rarVolumes);
    PackOutputGuard(const PackOutputGuard&) = delete;
    PackOutputGuard& operator=(const PackOutputGuard&) = delete;
    ~PackOutputGuard();

    // The pack finished: everything it wrote stays.
    void keep() { kept_ = true; }

private:
    // Nothing when the folder cannot be listed.
    std::optional<std::set<std::string>> volumeNames() const;

    std::filesystem::path destination_;
    std::optional<bool> rarVolumes_;
    // Nothing when they could not be listed: then no volume is removed, as
    // any of them may be older than the pack.
    std::optional<std::set<std::string>> volumesBefore_;
    bool kept_ = false;
};

} // namespace loomia
