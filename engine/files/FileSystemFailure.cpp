/*
 * Turns file-system errors into the user's message. The error number picks a German sentence, and
 * the error's first path, when there is one, follows on its own line. requireRegularFile turns
 * away archives that exist but are not regular files.
 */
#include "engine/files/FileSystemFailure.h"

#include <sys/stat.h>

#include <cerrno>

namespace loomia {

namespace {

std::string_view sentenceFor(int error) {
    // Disk-full and quota errors share one sentence, as do EACCES and EPERM; any number not listed
    // gets the general sentence.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "Nicht genug freier Speicher.";
    case EACCES:
    case EPERM:
        return "Keine Berechtigung für diesen Ort.";
    case ENOENT:
        return "Datei oder Ordner nicht gefunden.";
    case EEXIST:
    case ENOTEMPTY:
        return "Ein Objekt mit diesem Namen ist bereits vorhanden.";
    case EROFS:
        return "Der Ort ist schreibgeschützt.";
    case ENOTDIR:
        return "Ein Teil des Pfads ist kein Ordner.";
    case EISDIR:
        return "Hier wird eine Datei erwartet, aber es ist ein Ordner.";
    case ENAMETOOLONG:
        return nameTooLongSentence;
    case ELOOP:
        return "Der Pfad führt über einen symbolischen Link, dem nicht gefolgt wird.";
    default:
        return "Fehler im Dateisystem.";
    }
}

} // namespace

std::string fileSystemMessage(const std::filesystem::filesystem_error& error) {
    // Only path1 is shown; a second path the error may carry, as from a rename, is left out.
    std::string message(sentenceFor(error.code().value()));
    if (!error.path1().empty()) {
        message += '\n';
        message += error.path1().string();
    }
    return message;
}

void requireRegularFile(const std::filesystem::path& archive) {
    struct stat info {};
    // One that cannot be looked at is left to the tools, which say why.
    if (::stat(archive.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw ArchiveFailure(std::string(notRegularFileMessage) + "\n" + archive.string());
    }
}

} // namespace loomia
