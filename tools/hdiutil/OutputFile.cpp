/*
 * Creates the output file exclusively and deletes it in the destructor unless commit has synced
 * and closed it.
 */
#include "OutputFile.h"

#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace loomia::tools::hdiutil {

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        failWithErrno(path_.string());
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!kept_) {
        ::unlink(path_.c_str());
    }
}

void OutputFile::commit() {
    const int fd = fd_;
    // Cleared first so the destructor never closes the descriptor again, even when commit throws;
    // kept_ then stays false and the file is unlinked.
    fd_ = -1;
    // EINVAL, given for a file that cannot be synced, is not a failure.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        ::close(fd);
        failWithErrno(path_.string());
    }
    if (::close(fd) != 0) {
        failWithErrno(path_.string());
    }
    kept_ = true;
}

} // namespace loomia::tools::hdiutil
