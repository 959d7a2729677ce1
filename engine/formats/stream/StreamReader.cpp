#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/WorkFolder.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/stream/StreamDecoders.h"
#include "engine/formats/stream/StreamTest.h"
#include "engine/process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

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
// private folder next to target, so this is a rename.  Relative paths are
// taken from the open folder `at`.
void moveInto(int at, const std::filesystem::path& file, const std::filesystem::path& target) {
    const std::filesystem::path destination = target / file.filename();
    if (::renameat2(at, file.c_str(), at, destination.c_str(), RENAME_NOREPLACE) != 0) {
        throwFileError("move", destination, errno);
    }
}

// A TAR by its header's magic or by its name.
bool looksLikeTar(const std::filesystem::path& file, int at) {
    return hasTarMagic(ArchiveEngine::readPrefix(file, 512, at)) || archiveExtension(file) == "tar";
}

std::optional<std::uint64_t> sizeOf(const std::filesystem::path& file, int at) {
    struct stat info {};
    if (::fstatat(at, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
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
    if (request.action == ArchiveAction::unpack && !request.only &&
        extractStreamWithoutStoring(*this, archive, target)) {
        return;
    }
    // For an extraction, temp is the private folder on the target's file
    // system (the tool folder): the decoded data needs its space there, not
    // in /tmp.
    const int at = toolFolder();
    const std::filesystem::path decoded = temp / "Dekodiert";
    if (::mkdirat(at, decoded.c_str(), 0777) != 0) {
        throwFileError("Ordner kann nicht angelegt werden", decoded, errno);
    }
    const ToolCall decoder = decodeIntoFolder(*this, archive, decoded);
    run(decoder.tool, decoder.arguments);

    const FileDescriptor folder(
        ::openat(at, decoded.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        throwFileError("open", decoded, errno);
    }
    const std::vector<std::string> names = folderNames(folder.get());
    if (names.empty()) {
        throw ArchiveFailure("Keine dekodierten Daten gefunden.");
    }
    for (const std::string& name : names) {
        const std::filesystem::path file = decoded / name;
        if (looksLikeTar(file, at)) {
            if (request.action != ArchiveAction::list) {
                refuseEncryptedZip(*this, file);
            }
            tarRead(file, request.action, target, "", std::nullopt, request.only);
            continue;
        }
        switch (request.action) {
        case ArchiveAction::list: {
            emit(name + "\n");
            if (catalogEntry) {
                catalogEntry(ArchiveEntry::stored(name, false, sizeOf(file, at)));
            }
            break;
        }
        case ArchiveAction::unpack:
            moveInto(at, file, target);
            break;
        default: // a test: the decoding itself was the test
            break;
        }
    }
}

} // namespace loomia
