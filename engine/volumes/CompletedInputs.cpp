/*
 * Gathers the files of a split set and moves a finished run's inputs to the Trash. archiveParts
 * builds a name matcher from the archive's own name, then keeps the matching regular files from
 * its folder listing. moveToTrash deduplicates the inputs and orders them by path length, then
 * compares resolved paths to refuse any output inside an input. It then drops inputs nested in an
 * earlier choice, and only after all of that calls recycle on each remaining input.
 */
#include "engine/volumes/CompletedInputs.h"

#include "engine/ArchiveFailure.h"
#include "engine/text/PathExtension.h"
#include "engine/volumes/VolumeNames.h"

#include <algorithm>
#include <string>

namespace loomia::CompletedInputs {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "a" inside "a" or "a/…"; "/A2" is not inside "/A".
bool isWithin(const std::string& path, const std::string& container) {
    // Example: "/A/b" lies within "/A" because the character after the prefix is '/'; "/A2" does
    // not, because it is '2'; a container ending in '/', such as "/", holds every longer path that
    // starts with it.
    return path == container || (path.size() > container.size() && path.starts_with(container) &&
                                 (container.back() == '/' || path[container.size()] == '/'));
}

// weakly_canonical resolves links and ".." in the part that exists; on error the lexical path is
// kept, and standardised removes trailing slashes so isWithin compares like with like.
std::string resolved(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    if (error) {
        real = path;
    }
    return volumes::standardised(real).string();
}

} // namespace

std::vector<std::filesystem::path> archiveParts(const std::filesystem::path& archive) {
    const std::string name = archive.filename().string();
    const std::string stem = archive.filename().stem().string();
    const std::string ext = lowerExtension(archive);
    std::function<bool(std::string_view)> matches;
    // "Set.part2.rar" gives base "Set", so every "set.partN.rar" matches, ignoring case.
    if (const auto part = volumes::partRarSuffix(name)) {
        const std::string base = name.substr(0, *part);
        matches = [base](std::string_view candidate) {
            return volumes::stemThen(candidate, base, [](std::string_view rest) {
                return volumes::partRarSuffix(rest) == std::optional<std::size_t>(0);
            });
        };
    } else if (volumes::hasNumberedExtension(name)) {
        // "disk.zip.003" has stem "disk.zip"; the rest must be exactly four characters of the form
        // ".NNN".
        matches = [stem](std::string_view candidate) {
            return volumes::stemThen(candidate, stem, [](std::string_view rest) {
                return rest.size() == 4 && volumes::hasNumberedExtension(rest);
            });
        };
    } else if (ext == "rar" || ext == "zip") {
        const char letter = ext[0];
        const std::string whole = "." + ext;
        matches = [stem, letter, whole](std::string_view candidate) {
            return volumes::stemThen(candidate, stem, [letter, whole](std::string_view rest) {
                return rest == whole || (rest.size() == 4 && rest[0] == '.' && rest[1] == letter &&
                                         isDigit(rest[2]) && isDigit(rest[3]));
            });
        };
    } else {
        // Any other archive stands alone and is matched by its own name, ignoring case.
        matches = [name](std::string_view candidate) { return volumes::equalIgnoringCase(candidate, name); };
    }

    std::error_code error;
    const std::vector<std::filesystem::path> items = volumes::listFolder(archive.parent_path(), error);
    // On a listing failure the archive is returned even when it is not a regular file; on success
    // it appears only if it passes isRegularFile.
    if (error) {
        return {archive};
    }
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& item : items) {
        if (matches(item.filename().string()) && volumes::isRegularFile(item)) {
            parts.push_back(item);
        }
    }
    return parts;
}

std::vector<std::filesystem::path> moveToTrash(const std::vector<std::filesystem::path>& inputs,
                                               const std::vector<std::filesystem::path>& outputs,
                                               bool succeeded, bool cancelled, const Recycle& recycle) {
    // A failed or cancelled run moves nothing and returns an empty list.
    if (!succeeded || cancelled) {
        return {};
    }
    std::vector<std::filesystem::path> unique;
    for (const std::filesystem::path& input : inputs) {
        if (std::find(unique.begin(), unique.end(), input) == unique.end()) {
            unique.push_back(input);
        }
    }
    // A folder's path is shorter than any path inside it, so sorting by length puts a folder
    // before its contents; stable_sort keeps input order among paths of equal length.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const auto& a, const auto& b) { return a.string().size() < b.string().size(); });

    std::vector<std::string> realOutputs;
    for (const std::filesystem::path& output : outputs) {
        realOutputs.push_back(resolved(output));
    }
    std::vector<std::filesystem::path> selected;
    std::vector<std::string> selectedPaths;
    for (const std::filesystem::path& input : unique) {
        const std::string realInput = resolved(input);
        // Every input is checked before anything is recycled, so a refusal leaves all inputs in
        // place; an output equal to an input also counts.
        for (const std::string& output : realOutputs) {
            if (isWithin(output, realInput)) {
                throw ArchiveFailure("Ausgabe liegt im Quellordner. Eingaben bleiben erhalten.");
            }
        }
        // Nesting uses lexical paths, unlike the resolved paths compared with the outputs above.
        const std::string path = volumes::standardised(input).string();
        // Inside a chosen folder: it goes to the Trash with it.  The same
        // place written twice ("/A" and "/A/") is moved once.
        const bool nested = std::any_of(selectedPaths.begin(), selectedPaths.end(),
                                        [&path](const std::string& outer) { return isWithin(path, outer); });
        if (nested) {
            continue;
        }
        selected.push_back(input);
        selectedPaths.push_back(path);
    }
    // An exception from recycle propagates: items already moved stay moved, and no list is
    // returned.
    for (const std::filesystem::path& input : selected) {
        recycle(input);
    }
    return selected;
}

} // namespace loomia::CompletedInputs
