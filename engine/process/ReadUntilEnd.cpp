/*
 * Reads into a 64 KiB stack buffer, retrying reads cut short by EINTR, until end of file, an
 * error, or handle returns false.
 */
#include "engine/process/ReadUntilEnd.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace loomia {

void readUntilEnd(int fd, const std::function<bool(std::string_view)>& handle) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || !handle(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            return;
        }
    }
}

} // namespace loomia
