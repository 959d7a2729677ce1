#pragma once

#include "engine/ArchiveEngine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// Ways of reading that the dispatch of ArchiveEngine::read hands archives to,
// and what the readers share.

// The file name's last extension without its dot, lower-cased; empty when
// there is none.
std::string archiveExtension(const std::filesystem::path& file);

// The command letter of the RAR reader and 7-Zip: "l", "t" or "x".
std::string readerCommandLetter(ArchiveAction action);

// The extensions of the ZIP family, which the system TAR extracts.
inline constexpr std::string_view zipFamilyExtensions = "zip jar war ipa apk appx xpi";
bool isZipFamily(const std::filesystem::path& archive);

// The part of the progress bar that the complete test of an encrypted ZIP
// fills before its extraction.
inline constexpr double zipTestShare = 0.2;

// Tests an encrypted ZIP-family archive completely with the password, on
// the first part of the bar; fails when the password is wrong.
void testZipFamily(ArchiveEngine& engine, const std::filesystem::path& archive, const std::string& password,
                   const std::optional<EntrySelection>& only = std::nullopt);

// Extracts a ZIP-family archive with the system TAR, after checking whether
// it is encrypted: the system TAR prompts endlessly for a missing password.
// An encrypted one is tested first, unless the password probe of the same
// job has just done so with this password.  With only, just that entry is
// checked and extracted.
void extractZipFamily(ArchiveEngine& engine, const std::filesystem::path& archive,
                      const std::filesystem::path& target, const std::string& password,
                      const std::optional<EntrySelection>& only = std::nullopt);

// Guards the system TAR where it is given no password: a ZIP under another
// name (".tar", or a decoded stream) that is encrypted would make it prompt
// endlessly, so such a file is refused with the password message instead.
void refuseEncryptedZip(ArchiveEngine& engine, const std::filesystem::path& file);

inline constexpr std::string_view passwordRequiredMessage =
    "Dieses Archiv ist passwortgeschützt. Bitte ein Passwort eingeben.";

// Copies a disk image's volume into target through a mount point "Abbild"
// inside scratch (relative to the tool folder), and detaches it again
// whether the copy worked or not.
void copyDiskImage(ArchiveEngine& engine, const std::filesystem::path& archive,
                   const std::filesystem::path& target, const std::filesystem::path& scratch);

} // namespace loomia
