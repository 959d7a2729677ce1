/*
 * Stores, under one settings key per purpose, the folder that archives are packed to or unpacked
 * into, and finds a free archive name in a folder. load reads the key and copies an older pack key
 * across the first time. validate requires a writable directory. archiveURL trims the typed name
 * and removes a typed extension. It then adds numbers until neither the file nor any of its split
 * volumes exists.
 */
#include "model/DestinationSettings.h"

#include "engine/ArchiveFailure.h"
#include "engine/text/TextCase.h"
#include "engine/text/Utf8.h"
#include "model/SettingsKeys.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace loomia {

namespace {

// The highest number archiveURL tries as "name (n)" before it gives up.
constexpr int maximumNumber = 10'000;

// Extensions are ASCII, so an ASCII comparison of the tail also tells how
// many bytes to remove.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - suffix.size());
    return std::ranges::equal(tail, suffix, [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    });
}

// Rejects a name that is empty, "." or "..", or that contains a slash, backslash, colon or NUL.
// The length 4 keeps the NUL in the set.
bool isValidName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The folder's item names, lower-cased and sorted, so that every name that
// starts with a given text is one contiguous range.
class FolderNames {
public:
    // Lists the folder once. A folder that cannot be read throws filesystem_error from the
    // iterator.
    explicit FolderNames(const std::filesystem::path& folder) {
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            names_.push_back(lowercased(item.path().filename().string()));
        }
        std::ranges::sort(names_);
    }

    bool contains(const std::string& name) const { return std::ranges::binary_search(names_, name); }

    // Walks only the sorted range that starts at lower_bound and stops at the first name without
    // the prefix, so a few names are checked, not the whole folder.
    template <class Predicate> bool anyStartingWith(const std::string& prefix, Predicate&& predicate) const {
        for (auto it = std::ranges::lower_bound(names_, prefix);
             it != names_.end() && it->starts_with(prefix); ++it) {
            if (predicate(*it)) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> names_;
};

} // namespace

std::string_view rawValue(DestinationSettings::Purpose purpose) {
    return purpose == DestinationSettings::Purpose::pack ? "pack" : "unpack";
}

std::optional<DestinationSettings::Purpose> destinationPurposeFromRaw(std::string_view raw) {
    if (raw == "pack") {
        return DestinationSettings::Purpose::pack;
    }
    if (raw == "unpack") {
        return DestinationSettings::Purpose::unpack;
    }
    return std::nullopt;
}

DestinationSettings::DestinationSettings(SettingsStore& defaults, Purpose purpose)
    : defaults_(defaults), purpose_(purpose) {}

std::string DestinationSettings::pathKey() const {
    return std::string(purpose_ == Purpose::pack ? SettingsKeys::packDestinationPath
                                                 : SettingsKeys::unpackDestinationPath);
}

// Returns nullopt when neither key holds a path. An older pack key's value is saved under the
// current key so that later loads find it there, and the older key is left as it is.
std::optional<std::filesystem::path> DestinationSettings::load() const {
    if (auto path = defaults_.string(pathKey())) {
        return std::filesystem::path(*path);
    }
    if (purpose_ == Purpose::pack) {
        if (auto older = defaults_.string(SettingsKeys::olderPackDestinationPath)) {
            std::filesystem::path folder(*older);
            save(folder);
            return folder;
        }
    }
    return std::nullopt;
}

void DestinationSettings::save(const std::filesystem::path& folder) const {
    defaults_.set(pathKey(), folder.string());
}

// Throws when the path is not a directory, cannot be checked, or cannot be written by this
// process.
void DestinationSettings::validate(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) || ::access(folder.c_str(), W_OK) != 0) {
        throw ArchiveFailure("Der gespeicherte Zielordner ist nicht verfügbar oder nicht beschreibbar. Bitte "
                             "einen anderen Zielordner wählen.");
    }
}

std::filesystem::path DestinationSettings::archiveURL(const std::filesystem::path& folder,
                                                      std::string_view typed, std::string_view extension) {
    std::string name(trimWhitespace(typed));
    const std::string typedExtension = "." + std::string(extension);
    // The match ignores case, so "Notes.ZIP" with extension zip becomes "Notes" and the extension
    // is not doubled.
    if (endsWithIgnoringCase(name, typedExtension)) {
        name.resize(name.size() - typedExtension.size());
    }
    if (!isValidName(name)) {
        throw ArchiveFailure("Bitte einen gültigen Archivnamen ohne /, \\ oder : eingeben.");
    }

    const FolderNames names(folder);
    const bool rarVolumes = extension == "rar";
    // Example: with notes.zip present, notes (2).zip is tried next. Every comparison uses
    // lower-cased names.
    for (int number = 1; number <= maximumNumber; ++number) {
        const std::string base = number == 1 ? name : name + " (" + std::to_string(number) + ")";
        const std::string candidate = base + typedExtension;
        const std::string lowerCandidate = lowercased(candidate);
        const std::string lowerBase = lowercased(base);
        const bool taken =
            names.contains(lowerCandidate) ||
            // name.7z.001, name.zip.001: the volumes of a 7Z or ZIP split set.
            names.anyStartingWith(lowerCandidate + ".", [](const std::string&) { return true; }) ||
            // name.part1.rar: the volumes of a RAR split set.
            (rarVolumes && names.anyStartingWith(lowerBase + ".part", [](const std::string& item) {
                return item.ends_with(".rar");
            }));
        if (!taken) {
            return folder / candidate;
        }
    }
    // All 10,000 candidates are taken.
    throw ArchiveFailure("Zu viele Archive mit diesem Namen. Bitte einen anderen Archivnamen eingeben.");
}

} // namespace loomia
