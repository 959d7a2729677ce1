#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace loomia {

// Which opened files are archives, which file stands for a split set, and
// where an archive is extracted to.  None of these fail: unreadable items
// give the cautious answer.  Paths count as file locations only when they
// are absolute.
namespace ArchiveInputs {

// The extensions (lower case, no dot) of the files taken for archives.
std::span<const std::string_view> archiveExtensions();

// True when every item (at least one) is a regular file with an archive
// extension.
bool shouldExtract(const std::vector<std::filesystem::path>& urls);

// First volumes instead of later ones, without duplicates, in input order.
std::vector<std::filesystem::path> uniqueArchives(const std::vector<std::filesystem::path>& urls);

// folder/<name without extension and ".partN">, or "<that> (2)", "(3)", ...
// whichever does not exist yet.  Nothing is created.
std::filesystem::path extractionDestination(const std::filesystem::path& archive,
                                            const std::filesystem::path& folder);

} // namespace ArchiveInputs

} // namespace loomia
