#pragma once

#include "engine/ArchiveFailure.h"

#include <filesystem>
#include <string>
#include <utility>

namespace loomia {

// The user's message for a file-system error of the engine's own: a German
// sentence for the kind of error, then on a line of its own the path
// concerned.  Each sentence is a text of the interface's text table, so the
// message is translated line by line where it is shown.
std::string fileSystemMessage(const std::filesystem::filesystem_error& error);

// Runs work; a file-system error leaves it as an ArchiveFailure with that message.
template <typename Work> decltype(auto) withFileSystemMessages(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::filesystem::filesystem_error& error) {
        throw ArchiveFailure(fileSystemMessage(error));
    }
}

// An archive must be a regular file (or a link to one): reading a named
// pipe, a device or a socket could block for ever.  Checked without opening
// it; throws an ArchiveFailure otherwise.  A missing file passes: the tool
// that reads it says so.
void requireRegularFile(const std::filesystem::path& archive);

// The sentence of a name or path too long for the file system.
inline constexpr std::string_view nameTooLongSentence = "Der Name oder Pfad ist zu lang.";

inline constexpr std::string_view notRegularFileMessage =
    "Nur gewöhnliche Dateien können als Archiv gelesen werden (keine Geräte, Pipes oder Sockets).";

} // namespace loomia
