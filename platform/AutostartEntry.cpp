#include "platform/AutostartEntry.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace loomia {

namespace {

std::filesystem::path configHome() {
    // Only an absolute XDG_CONFIG_HOME is valid; anything else means the default.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home) {
        throw std::runtime_error("no home folder for the autostart entry");
    }
    return std::filesystem::path(home) / ".config";
}

// Quoting of one Exec argument: reserved characters need double quotes, and
// inside them ", `, $ and \ are escaped; % starts a field code anywhere.
std::string execArgument(std::string_view argument) {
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
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A file descriptor that is closed on every exit path.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A temporary file that is removed unless it was renamed into place.
class PendingFile {
public:
    explicit PendingFile(std::string path) : path_(std::move(path)) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    void commit(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            throwErrno("rename");
        }
        path_.clear();
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace

AutostartEntry::AutostartEntry(std::string appId, std::string name)
    : appId_(std::move(appId)), name_(std::move(name)) {}

std::filesystem::path AutostartEntry::location() const {
    return configHome() / "autostart" / (appId_ + ".desktop");
}

LoginItemStatus AutostartEntry::status() const {
    std::filesystem::path file;
    try {
        file = location();
    } catch (const std::exception&) {
        // Without a home folder there is no entry; reading the status never fails.
        return LoginItemStatus::notRegistered;
    }
    std::ifstream in(file);
    if (!in) {
        return LoginItemStatus::notRegistered;
    }
    bool inMainGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.starts_with('[')) {
            inMainGroup = text == "[Desktop Entry]";
            continue;
        }
        const auto equals = text.find('=');
        if (inMainGroup && equals != std::string_view::npos && trimmed(text.substr(0, equals)) == "Hidden" &&
            trimmed(text.substr(equals + 1)) == "true") {
            return LoginItemStatus::notRegistered;
        }
    }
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
    std::filesystem::create_directories(target.parent_path());
    std::string pattern = target.string() + ".XXXXXX";
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0) {
        throwErrno("mkstemp");
    }
    PendingFile pending(pattern);
    const std::string text = contents(executable);
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd.get(), rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("write");
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fchmod(fd.get(), 0644) != 0 || ::fsync(fd.get()) != 0) {
        throwErrno("fsync");
    }
    if (::close(fd.release()) != 0) {
        throwErrno("close");
    }
    pending.commit(target);
}

void AutostartEntry::remove() const {
    std::error_code error;
    std::filesystem::remove(location(), error);
    if (error) {
        throw std::filesystem::filesystem_error("removing the autostart entry", location(), error);
    }
}

std::filesystem::path AutostartEntry::currentExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

} // namespace loomia
