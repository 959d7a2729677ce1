/*
 * Manages the freedesktop autostart file under the XDG config folder. location builds its path
 * from the app id, and contents produces a [Desktop Entry] text whose Exec line runs the program
 * with --background. install creates the folder and writes that text atomically. status reads the
 * file back looking for Hidden=true in the main group, and remove deletes it. The Exec value is
 * first quoted as a command argument and only then escaped as a value.
 */
#include "platform/AutostartEntry.h"

#include "platform/AtomicFile.h"
#include "platform/XdgFolders.h"

#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace loomia {

namespace {

std::filesystem::path configHome() {
    // A relative or unset XDG_CONFIG_HOME falls back to ~/.config; only a missing home folder
    // throws.
    if (auto folder = xdgFolder("XDG_CONFIG_HOME", ".config")) {
        return *folder;
    }
    throw std::runtime_error("no home folder for the autostart entry");
}

// Quoting of one Exec argument: reserved characters need double quotes, and
// inside them ", `, $ and \ are escaped; % starts a field code anywhere.
std::string execArgument(std::string_view argument) {
    // Example: "/opt/my app/x" holds a space and becomes "/opt/my app/x" wrapped in double quotes;
    // a path without reserved characters stays bare.
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string out;
    const bool quote = argument.find_first_of(reserved) != std::string_view::npos;
    if (quote) {
        out += '"';
    }
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out += '\\';
        }
        out += c;
        // The percent sign is doubled whether or not the argument is quoted, since field codes are
        // expanded everywhere.
        if (c == '%') {
            out += '%';
        }
    }
    if (quote) {
        out += '"';
    }
    return out;
}

// The string escapes of a desktop-entry value, applied after the quoting.
std::string escapeValue(std::string_view value) {
    // A backslash added by execArgument is doubled here: a$b becomes "a\$b" and then "a\\$b" in
    // the file.
    std::string out;
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string_view trimmed(std::string_view text) {
    // Also drops the carriage return of lines written with CRLF endings.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

AutostartEntry::AutostartEntry(std::string appId, std::string name)
    : appId_(std::move(appId)), name_(std::move(name)) {}

std::filesystem::path AutostartEntry::location() const {
    return configHome() / "autostart" / (appId_ + ".desktop");
}

LoginItemStatus AutostartEntry::status() const {
    std::filesystem::path file;
    try {
        // location throws when no home folder can be found.
        file = location();
    } catch (const std::exception&) {
        // Without a home folder there is no entry; reading the status never fails.
        return LoginItemStatus::notRegistered;
    }
    // Only a file is an entry the desktop starts (a folder opens as a stream too).
    std::error_code ignored;
    std::ifstream in(file);
    // Opening a folder can succeed as a stream, so the regular-file check is what rejects it.
    if (!in || !std::filesystem::is_regular_file(file, ignored)) {
        return LoginItemStatus::notRegistered;
    }
    bool inMainGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.starts_with('[')) {
            // Every group header resets the flag, so a Hidden key in any other group is ignored.
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        // Blanks around key and value are allowed, so "Hidden = true" counts, while "True" does
        // not.
        if (inMainGroup && equals != std::string_view::npos && trimmed(text.substr(0, equals)) == "Hidden" &&
            trimmed(text.substr(equals + 1)) == "true") {
            return LoginItemStatus::notRegistered;
        }
    }
    // Any other content, an empty file included, counts as enabled.
    return LoginItemStatus::enabled;
}

std::string AutostartEntry::contents(const std::filesystem::path& executable) const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           escapeValue(name_) +
           "\n"
           "Exec=" +
           escapeValue(execArgument(executable.string()) + " --background") +
           "\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

void AutostartEntry::install(const std::filesystem::path& executable) const {
    const std::filesystem::path target = location();
    // writeFileAtomically needs the folder to exist; create_directories throws if it cannot be
    // made.
    std::filesystem::create_directories(target.parent_path());
    writeFileAtomically(target, contents(executable));
}

void AutostartEntry::remove() const {
    std::error_code error;
    // A missing file makes remove return false without an error, so only real failures throw.
    std::filesystem::remove(location(), error);
    if (error) {
        throw std::filesystem::filesystem_error("removing the autostart entry", location(), error);
    }
}

std::filesystem::path AutostartEntry::currentExecutable() {
    // Relies on Linux procfs; read_symlink throws when the link cannot be read.
    return std::filesystem::read_symlink("/proc/self/exe");
}

} // namespace loomia
