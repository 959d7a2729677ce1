/*
 * Writes a file by way of a temporary sibling. mkstemp creates it from the target name plus a
 * random suffix, and the text is written in full. The file then gets its mode and is flushed
 * before it is renamed over the target. PendingFile unlinks the temporary on any exception thrown
 * before the rename.
 */
#include "platform/AtomicFile.h"

#include "engine/process/FileDescriptor.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace loomia {

namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A temporary file that is removed unless it was renamed into place.
class PendingFile {
public:
    explicit PendingFile(std::string path) : path_(std::move(path)) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // commit clears path_, so a file already renamed into place is not unlinked.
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

private:
    std::string path_;
};

} // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view text, mode_t mode) {
    // mkstemp replaces the six X characters in place, so pattern then holds the real name that
    // PendingFile removes.
    std::string pattern = target.string() + ".XXXXXX";
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0) {
        throwErrno("mkstemp");
    }
    PendingFile pending(pattern);
    // write may take fewer bytes than asked, so the loop drops what was written and retries on
    // EINTR until nothing is left.
    while (!text.empty()) {
        const ssize_t written = ::write(fd.get(), text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno("write");
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // mkstemp creates the file readable only by its owner, so the requested mode is set
    // explicitly.
    if (::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) {
        throwErrno("fsync");
    }
    // The descriptor is closed and checked before the rename, so an error on close leaves the
    // target untouched.
    if (fd.close() != 0) {
        throwErrno("close");
    }
    pending.commit(target);
}

} // namespace loomia
