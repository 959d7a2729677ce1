#pragma once

#include "platform/SettingsStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// The remembered destination folder of one purpose, and the rules that turn
// a typed archive name into a free archive file in the packing folder.
class DestinationSettings {
public:
    enum class Purpose { pack, unpack };

    DestinationSettings(SettingsStore& defaults, Purpose purpose);

    // The saved folder, read anew each time; none when nothing is saved.
    // A packing folder saved only under the older key is saved again under
    // the current one (the older key is left as it is).
    std::optional<std::filesystem::path> load() const;
    void save(const std::filesystem::path& folder) const;

    // Throws ArchiveFailure unless the folder exists, is a folder and is
    // writable.
    static void validate(const std::filesystem::path& folder);
    // The file for a new archive named as typed, with the format's extension
    // without its dot ("rar", "tar.gz"): the first name not taken by a file,
    // a folder or the volumes of a split set.  Throws ArchiveFailure for an
    // unusable name; a folder that cannot be listed fails with the file
    // system's error.
    static std::filesystem::path archiveURL(const std::filesystem::path& folder, std::string_view name,
                                            std::string_view extension);

    std::string pathKey() const;

private:
    SettingsStore& defaults_;
    Purpose purpose_;
};

std::string_view rawValue(DestinationSettings::Purpose purpose);
std::optional<DestinationSettings::Purpose> destinationPurposeFromRaw(std::string_view raw);

} // namespace loomia
