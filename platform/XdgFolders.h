#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace loomia {

// The user's home folder: $HOME, else the password database; none when
// neither names one.
std::optional<std::filesystem::path> homeFolder();

// An XDG base folder: the variable when it holds an absolute path (the base
// directory rules ignore relative ones), else `fallback` under the home
// folder ("~/.config", "~/.local/share"); none without a home folder.
std::optional<std::filesystem::path> xdgFolder(const char* variable, std::string_view fallback);

} // namespace loomia
