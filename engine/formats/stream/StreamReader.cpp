#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/WorkFolder.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/stream/StreamDecoders.h"
#include "engine/formats/stream/StreamTest.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace loomia {

namespace {

[[noreturn]] void throwFileError(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Moves a decoded file into target under its own name; an existing item of
// that name is an error, never replaced.  An extraction decodes into its
// private folder next to target, so this is a rename.
void moveInto(const std::filesystem::path& file, const std::filesystem::path& target) {
    const std::filesystem::path destination = target / file.filename();
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
        throwFileError("move", destination, errno);
    }
}

// A TAR by its header's magic or by its name.
bool looksLikeTar(const std::filesystem::path& file) {
    return hasTarMagic(ArchiveEngine::readPrefix(file, 512)) || archiveExtension(file) == "tar";
}

} // namespace

void ArchiveEngine::streamRead(const ArchiveRequest& request, const std::filesystem::path& archive,
                               const std::filesystem::path& target, const std::filesystem::path& temp) {
    if (request.action == ArchiveAction::test && testStreamWithoutStoring(*this, archive)) {
        return;
    }
    // One entry of a compressed TAR the system TAR can decode itself: it
    // reads the archive as it is, up to the entry, and nothing is stored.
    if (request.action == ArchiveAction::unpack && request.only && decodedNameSaysTar(archive) &&
        systemTarDecodes(archive)) {
        tarRead(archive, request.action, target, "", std::nullopt, request.only);
        return;
    }
    // For an extraction, temp is the private folder on the target's file
    // system: the decoded data needs its space there, not in /tmp.
    const std::filesystem::path decoded = temp / "Dekodiert";
    makeWorkSubfolder(decoded);
    const ToolCall decoder = decodeIntoFolder(*this, archive, decoded);
    run(decoder.tool, decoder.arguments);

    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(decoded)) {
        files.push_back(entry.path());
    }
    if (files.empty()) {
        throw ArchiveFailure("Keine dekodierten Daten gefunden.");
    }
    for (const std::filesystem::path& file : files) {
        if (looksLikeTar(file)) {
            if (request.action != ArchiveAction::list) {
                refuseEncryptedZip(*this, file);
            }
            tarRead(file, request.action, target, "", std::nullopt, request.only);
            continue;
        }
        const std::string name = file.filename().string();
        switch (request.action) {
        case ArchiveAction::list: {
            emit(name + "\n");
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(file, error);
            if (catalogEntry) {
                catalogEntry(ArchiveEntry::stored(name, false,
                                                  error ? std::nullopt : std::optional<std::uint64_t>(size)));
            }
            break;
        }
        case ArchiveAction::unpack:
            moveInto(file, target);
            break;
        default: // a test: the decoding itself was the test
            break;
        }
    }
}

} // namespace loomia
