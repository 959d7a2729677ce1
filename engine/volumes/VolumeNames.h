#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia::volumes {

// File-name rules of split archives.  Names are matched case-insensitively
// and literally: a name never acts as a pattern.

// Start of a trailing ".partN.rar" (N one or more digits), if any.
std::optional<std::size_t> partRarSuffix(std::string_view name);
// Start of a trailing ".part0*1.rar", if any.
std::optional<std::size_t> firstPartRarSuffix(std::string_view name);
// Digits of a first volume: "1", "01", "001", ...
bool isFirstNumber(std::string_view digits);
// Start of a trailing ".partN" (no further extension), if any.
std::optional<std::size_t> partSuffix(std::string_view name);
// The name ends with "." and exactly three digits (".001").
bool hasNumberedExtension(std::string_view name);
// An extension "rNN": an old-style RAR volume.
bool isOldRarVolumeExtension(std::string_view extension);

// name is stem (ignoring case) followed by a suffix that rest accepts
// (given lower-cased): "^" + literal stem + suffix pattern + "$".
bool stemThen(std::string_view name, std::string_view stem,
              const std::function<bool(std::string_view)>& rest);

// Equality ignoring case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// A standardised path: "." and ".." resolved lexically, no trailing "/".
std::filesystem::path standardised(const std::filesystem::path& path);

// The entries of a folder in the order the file system gives them; empty
// (with error set) when it cannot be read.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder, std::error_code& error);
// Regular file (links followed); false when that cannot be read.
bool isRegularFile(const std::filesystem::path& path);

} // namespace loomia::volumes
