/*
 * Both functions keep calling the system until the span is handled, repeat a call that a signal
 * interrupted, and turn any other failure into a ToolError carrying errno's text.
 */
#include "tools/toolsupport/DescriptorIo.h"

#include "tools/toolsupport/ToolError.h"

#include <unistd.h>

#include <cerrno>

namespace loomia::tools {

void writeAll(int fd, std::span<const std::uint8_t> bytes, const std::string& what) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // An interrupted call moved no data, so the same request is simply made again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            failWithErrno(what);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

std::size_t readUpTo(int fd, std::span<std::uint8_t> into, const std::string& what) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = ::read(fd, into.data() + done, into.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            failWithErrno(what);
        }
        // Only a read of zero bytes ends early, so a pipe giving 100 then 50 bytes into a larger
        // span returns 150.
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace loomia::tools
