/*
 * Decides which opened paths to extract, maps any volume of a split set to that set's first
 * volume, and picks a free folder to extract into. shouldExtract accepts only absolute regular
 * files whose lower-case extension is in the fixed list or has the old "rNN" form. uniqueArchives
 * standardises each absolute path, passes it through firstVolume and keeps the first occurrence of
 * each result. extractionDestination strips the extension and any ".partN", then counts upward
 * until the name is free. Every file-system query here takes an error code, so an unreadable item
 * reads as absent or as not a file rather than throwing.
 */
#include "engine/volumes/ArchiveInputs.h"

#include "engine/text/PathExtension.h"
#include "engine/volumes/VolumeNames.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

namespace loomia::ArchiveInputs {

namespace {

// shouldExtract compares the lower-cased extension with these 38 entries exactly, so
// "photos.tar.gz" is accepted through "gz", while "rNN" volumes are matched by
// isOldRarVolumeExtension instead of being listed.
constexpr std::array<std::string_view, 38> knownExtensions{
    "rar", "7z",     "zip", "zipx", "tar",  "gz",  "bz2", "xz",  "lz",  "dmg", "iso",  "br",  "zst",
    "lrz", "lzma",   "exe", "cab",  "wim",  "msi", "pax", "jar", "war", "ipa", "xip",  "apk", "appx",
    "xpi", "wpress", "is3", "cpgz", "cpio", "cpt", "spk", "aar", "001", "tgz", "tbz2", "txz"};

// symlink_status does not follow links, so a dangling link exists here; a status error yields a
// status for which exists is false.
bool itemExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The first volume that stands for url, or url itself.
std::filesystem::path firstVolume(const std::filesystem::path& url) {
    // Example: "Set.part03.rar" gives part 3 and base "Set"; a folder entry "set.PART01.rar" has a
    // first-part suffix at 3, and "set" equals "Set" ignoring case, so that entry is returned; if
    // the folder cannot be listed, the loop is empty and url comes back.
    const std::string name = url.filename().string();
    if (const auto part = volumes::partRarSuffix(name)) {
        const std::string base = name.substr(0, *part);
        std::error_code error;
        for (const std::filesystem::path& item : volumes::listFolder(url.parent_path(), error)) {
            const std::string candidate = item.filename().string();
            const auto first = volumes::firstPartRarSuffix(candidate);
            if (first && volumes::equalIgnoringCase(std::string_view(candidate).substr(0, *first), base)) {
                return item;
            }
        }
        return url;
    }
    // "disk.zip.004" becomes "disk.zip.001", which is used only if it exists, dangling link
    // included.
    if (volumes::hasNumberedExtension(name)) {
        std::filesystem::path candidate = url;
        candidate.replace_extension(".001");
        return itemExists(candidate) ? candidate : url;
    }
    // "data.r07" becomes "data.rar" under the same existence rule.
    if (volumes::isOldRarVolumeExtension(lowerExtension(url))) {
        std::filesystem::path candidate = url;
        candidate.replace_extension(".rar");
        return itemExists(candidate) ? candidate : url;
    }
    return url;
}

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const std::string_view> archiveExtensions() {
    return knownExtensions;
}

bool shouldExtract(const std::vector<std::filesystem::path>& urls) {
    // Without this, all_of would report true for an empty list.
    if (urls.empty()) {
        return false;
    }
    return std::all_of(urls.begin(), urls.end(), [](const std::filesystem::path& url) {
        // isRegularFile follows links, so a link to a regular file is accepted; an unreadable item
        // or a relative path is rejected.
        if (!url.is_absolute() || !volumes::isRegularFile(url)) {
            return false;
        }
        const std::string ext = lowerExtension(url);
        return volumes::isOldRarVolumeExtension(ext) ||
               std::find(knownExtensions.begin(), knownExtensions.end(), ext) != knownExtensions.end();
    });
}

// Duplicates are detected by exact, case-sensitive string comparison of the chosen path, so
// "A.rar" and "a.rar" are both kept; relative paths are dropped silently.
std::vector<std::filesystem::path> uniqueArchives(const std::vector<std::filesystem::path>& urls) {
    std::vector<std::filesystem::path> result;
    std::set<std::string> seen;
    for (const std::filesystem::path& url : urls) {
        if (!url.is_absolute()) {
            continue;
        }
        // Standardising first makes "/x/./a.rar" and "/x/a.rar" produce the same key.
        const std::filesystem::path chosen = firstVolume(volumes::standardised(url));
        if (seen.insert(chosen.string()).second) {
            result.push_back(chosen);
        }
    }
    return result;
}

std::filesystem::path extractionDestination(const std::filesystem::path& archive,
                                            const std::filesystem::path& folder) {
    // stem drops only the last extension: "Set.part2.rar" gives "Set.part2", which partSuffix
    // trims to "Set"; "photos.tar.gz" gives "photos.tar".
    std::string base = archive.filename().stem().string();
    if (const auto part = volumes::partSuffix(base)) {
        base.erase(*part);
    }
    std::filesystem::path candidate = folder / base;
    // A dangling link counts as taken: extracting there would follow it.
    for (int counter = 2; itemExists(candidate); ++counter) {
        // Counting starts at 2, giving "Set (2)", then "Set (3)", and so on.
        candidate = folder / (base + " (" + std::to_string(counter) + ")");
    }
    return candidate;
}

} // namespace loomia::ArchiveInputs
