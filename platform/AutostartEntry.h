#pragma once

#include <filesystem>
#include <string>

namespace loomia {

// What the login-item service reports.  Only enabled and requiresApproval
// count as on; an autostart entry never waits for approval.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The freedesktop autostart entry that starts the application in the
// background when the user logs in:
// $XDG_CONFIG_HOME/autostart/<appId>.desktop (~/.config when unset).
class AutostartEntry {
public:
    AutostartEntry(std::string appId, std::string name);

    std::filesystem::path location() const;
    // Enabled when the file exists and is not marked Hidden=true.
    LoginItemStatus status() const;
    // Writes the entry atomically, replacing one that is there; throws on
    // failure.
    void install(const std::filesystem::path& executable) const;
    // Removes the entry; a missing entry is not an error.  Throws on failure.
    void remove() const;

    // The entry's text for the given program.
    std::string contents(const std::filesystem::path& executable) const;
    // The running program's own file (/proc/self/exe).
    static std::filesystem::path currentExecutable();

private:
    std::string appId_;
    std::string name_;
};

} // namespace loomia
