/*
 * Finds the home folder, trying HOME and then the password database. An XDG variable counts only
 * when it holds an absolute path; otherwise the given fallback under home is used.
 */
#include "platform/XdgFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace loomia {

std::optional<std::filesystem::path> homeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like an unset one.
    if (!home || !*home) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home) {
        return std::nullopt;
    }
    return std::filesystem::path(home);
}

std::optional<std::filesystem::path> xdgFolder(const char* variable, std::string_view fallback) {
    // For example, XDG_CONFIG_HOME=rel/cfg is ignored and gives home/.config.
    if (const char* value = std::getenv(variable); value && value[0] == '/') {
        return std::filesystem::path(value);
    }
    if (auto home = homeFolder()) {
        return *home / fallback;
    }
    return std::nullopt;
}

} // namespace loomia
