/*
 * Maps a whole file read-only so that readers can take spans of its bytes without copying. The
 * constructor opens, checks and maps the file, and the destructor unmaps it.
 */
#include "tools/unshieldv3/MappedFile.h"

#include "engine/process/ChildProcess.h" // FileDescriptor
#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace loomia::tools {

MappedFile::MappedFile(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        failWithErrno("cannot open " + file.string());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        failWithErrno("cannot read " + file.string());
    }
    // fstat gives the file's length only for regular files, so anything else is refused before the
    // size is used for the mapping.
    if (!S_ISREG(info.st_mode)) {
        throw ToolError("not a regular file: " + file.string());
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ == 0) {
        return; // mmap refuses empty files; an empty span says it all
    }
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED) {
        failWithErrno("cannot map " + file.string());
    }
    data_ = static_cast<const std::uint8_t*>(mapped);
}

// An empty file was never mapped, so data_ stays null and nothing is unmapped.
MappedFile::~MappedFile() {
    if (data_) {
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
}

} // namespace loomia::tools
