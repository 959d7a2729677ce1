#include "ImageKind.h"

#include "tools/toolsupport/ToolError.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace loomia::tools::hdiutil {

namespace fs = std::filesystem;

namespace {

// Up to size bytes of path at offset (from the end when fromEnd).
std::string readAt(const fs::path& path, off_t offset, std::size_t size, bool fromEnd) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failWithErrno(path.string());
    }
    std::string bytes(size, '\0');
    off_t position = offset;
    if (fromEnd) {
        position = ::lseek(fd, 0, SEEK_END) - offset;
    }
    const ssize_t got = position >= 0 ? ::pread(fd, bytes.data(), size, position) : 0;
    ::close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

} // namespace

bool isUdif(const fs::path& image) {
    return readAt(image, 512, 4, true) == "koly";
}

// 2048-byte sectors; the descriptor's type byte comes before "CD001".
bool isIso9660(const fs::path& image) {
    return readAt(image, 16 * 2048 + 1, 5, false) == "CD001";
}

} // namespace loomia::tools::hdiutil
