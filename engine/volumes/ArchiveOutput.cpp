/*
 * Finds the file a pack run produced and recognises the names a split pack writes. Both functions
 * combine volumeStem with stemThen, so RAR volumes are matched after the destination name without
 * its extension, and other formats after the whole name. existingOutput first tries the
 * destination itself, then, for a split pack, scans the destination's folder for the first volume,
 * and otherwise throws ArchiveFailure.
 */
#include "engine/volumes/ArchiveOutput.h"

#include "engine/ArchiveFailure.h"
#include "engine/volumes/VolumeNames.h"

#include <string>

namespace loomia::ArchiveOutput {

namespace {

// RAR names its volumes after the destination without ".rar", the others
// after the whole name.
std::string volumeStem(const std::filesystem::path& destination, bool rar) {
    // "out.rar" gives "out" for RAR, while "out.7z" gives "out.7z" for the other formats.
    return rar ? destination.filename().stem().string() : destination.filename().string();
}

// A dot followed by one or more digits and nothing else: ".001" and ".1" pass, "." and ".01a"
// fail.
bool isNumberedSuffix(std::string_view rest) {
    return rest.size() >= 2 && rest[0] == '.' &&
           rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

bool isVolumeOf(std::string_view name, const std::filesystem::path& destination, bool rar) {
    return volumes::stemThen(name, volumeStem(destination, rar), [rar](std::string_view rest) {
        // A suffix start of 0 means nothing lies between the stem and ".partN.rar"; stemThen folds
        // case, so "OUT.PART2.RAR" matches too.
        return rar ? volumes::partRarSuffix(rest) == std::optional<std::size_t>(0) : isNumberedSuffix(rest);
    });
}

std::filesystem::path existingOutput(const ArchiveRequest& request) {
    if (!request.destination) {
        throw ArchiveFailure("Speicherort fehlt.");
    }
    const std::filesystem::path& destination = *request.destination;
    std::error_code missing;
    // An error counts as absent and leads on to the volume search.
    if (std::filesystem::exists(destination, missing)) {
        return destination;
    }
    if (request.action == ArchiveAction::pack && request.volume) {
        const bool rar = request.format == ArchiveFormat::rar;
        const std::string stem = volumeStem(destination, rar);
        // RAR: "<stem>.part0*1.rar"; the others: "<name>.0*1".
        const auto firstVolume = [rar](std::string_view rest) {
            if (rar) {
                return volumes::firstPartRarSuffix(rest) == std::optional<std::size_t>(0);
            }
            // ".001" passes because isFirstNumber accepts "001"; ".002" fails.
            return isNumberedSuffix(rest) && volumes::isFirstNumber(rest.substr(1));
        };
        // A listing error is thrown: the run cannot tell what it produced.
        for (const auto& item : std::filesystem::directory_iterator(destination.parent_path())) {
            if (volumes::stemThen(item.path().filename().string(), stem, firstVolume) &&
                volumes::isRegularFile(item.path())) {
                return item.path();
            }
        }
    }
    throw ArchiveFailure("Die Ausgabedatei wurde nicht gefunden.");
}

} // namespace loomia::ArchiveOutput
