#include "support/RecordPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace loomia::test {

RecordPipe::RecordPipe(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_.parent_path());
    std::filesystem::remove(path_);
    if (::mkfifo(path_.c_str(), 0666) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path_.string());
    }
    // Whoever may run the fake (a test run as another user) may write.
    ::chmod(path_.c_str(), 0666);
    // Open for reading and writing: a writer never waits for a reader, and
    // reading an empty pipe says so instead of waiting.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path_.string());
    }
    ::fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
}

RecordPipe::~RecordPipe() {
    // A newer pipe may have taken the name meanwhile: only this one goes.
    struct stat own {};
    struct stat named {};
    if (::fstat(fd_, &own) == 0 && ::lstat(path_.c_str(), &named) == 0 && own.st_dev == named.st_dev &&
        own.st_ino == named.st_ino) {
        ::unlink(path_.c_str());
    }
    ::close(fd_);
}

const std::string& RecordPipe::text() {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            text_.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return text_;
}

void RecordPipe::clear() {
    text();
    text_.clear();
}

} // namespace loomia::test
