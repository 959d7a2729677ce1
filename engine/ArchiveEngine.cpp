#include "engine/ArchiveEngine.h"
#include "engine/files/FileSystemFailure.h"

#include "engine/ArchiveFailure.h"
#include "engine/files/TemporaryFolder.h"
#include "engine/text/Uuid.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace loomia {

ArchiveEngine::ArchiveEngine(std::filesystem::path resources) : resources_(std::move(resources)) {}

void ArchiveEngine::cancel() {
    std::optional<pid_t> group;
    std::optional<pid_t> feeder;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        group = current_;
        feeder = feeder_;
    }
    // current_ and feeder_ are cleared only after the tools have exited and
    // before they are reaped, so the group ids cannot belong to anyone else here.
    for (const std::optional<pid_t>& running : {group, feeder}) {
        if (running) {
            ::kill(-*running, SIGTERM);
        }
    }
}

void ArchiveEngine::stopTools() {
    std::lock_guard guard(lock_);
    // Under the lock: the groups are current, not yet reaped.
    for (const std::optional<pid_t>& running : {current_, feeder_}) {
        if (running) {
            ::kill(-*running, SIGKILL);
        }
    }
}

bool ArchiveEngine::isCancelled() const {
    std::lock_guard guard(lock_);
    return stopped_;
}

std::filesystem::path ArchiveEngine::tool(std::string_view name) const {
    return tool(resources_, name);
}

std::filesystem::path ArchiveEngine::tool(const std::filesystem::path& resources, std::string_view name) {
    if (name == "rar" || name == "archive-reader") {
        return resources / "Tools/x86_64" / name;
    }
    return resources / "Tools/shared" / name;
}

std::filesystem::path ArchiveEngine::systemTool(SystemTool role) const {
    // The one table of the operating-system tools.  The build links
    // Tools/system/tar to bsdtar and the others to our stand-in programs.
    switch (role) {
    case SystemTool::tar:
        return resources_ / "Tools/system/tar";
    case SystemTool::ditto:
        return resources_ / "Tools/system/ditto";
    case SystemTool::hdiutil:
        return resources_ / "Tools/system/hdiutil";
    case SystemTool::aa:
        return resources_ / "Tools/system/aa";
    case SystemTool::xip:
        return resources_ / "Tools/system/xip";
    }
    return {};
}

namespace {

std::filesystem::path temporaryBase() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
}

} // namespace

TemporaryFolder ArchiveEngine::temporaryFolder() const {
    return TemporaryFolder(temporaryBase());
}

std::filesystem::path ArchiveEngine::temporaryDirectory() const {
    const std::filesystem::path folder = temporaryBase() / ("Loomia-" + makeUuid());
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("Ordner kann nicht angelegt werden", folder,
                                                std::error_code(errno, std::generic_category()));
    }
    return folder;
}

std::vector<std::uint8_t> ArchiveEngine::readPrefix(const std::filesystem::path& url, std::size_t count,
                                                    int at) {
    // Opened without waiting (a named pipe would wait for a writer) and
    // read only when it is a regular file, where reads never wait.
    const int fd = ::openat(at, url.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("open", url, std::error_code(errno, std::generic_category()));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        requireRegularFile(url);
        throw std::filesystem::filesystem_error("read", url,
                                                std::error_code(EINVAL, std::generic_category()));
    }
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, bytes.data() + got, count - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw std::filesystem::filesystem_error("read", url,
                                                    std::error_code(error, std::generic_category()));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

} // namespace loomia
