/*
 * Fills a buffer from a fixed file position with repeated pread calls, so the descriptor's own
 * offset is never moved.
 */
#include "engine/files/ReadAt.h"

#include <unistd.h>

#include <cerrno>

namespace loomia {

bool readFullyAt(int fd, unsigned char* data, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, data, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero return means the file ended before `length` bytes came.
        if (n <= 0) {
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace loomia
