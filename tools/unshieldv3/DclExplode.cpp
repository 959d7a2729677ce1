/*
 * Runs the DCL decoder with two callbacks that share one Exploding state: readInput hands out the
 * compressed span piece by piece and writeOutput writes decoded bytes to the descriptor within the
 * declared size. explodeTo then turns the flags the callbacks left behind into a single error.
 */
#include "tools/unshieldv3/DclExplode.h"

#include "tools/toolsupport/ToolError.h"

extern "C" {
#include <libdynamite.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace loomia::tools {

namespace {

// What the decoder's callbacks share: the input still to give and the
// output budget, so a stream cannot write more than its record declares.
struct Exploding {
    std::span<const std::uint8_t> input;
    std::size_t consumed = 0;
    int fd = -1;
    std::uint64_t written = 0;
    std::uint64_t limit = 0;
    bool overflow = false;
    // The decoder asked for more input than the stream has.  It then goes
    // on decoding zero bits without end, so its next output stops it.
    bool exhausted = false;
    int writeError = 0;
};

size_t readInput(void* buffer, size_t size, void* cookie) {
    auto& state = *static_cast<Exploding*>(cookie);
    // consumed never exceeds the input's size, so the subtraction is the count still unread; zero
    // means the decoder wants more than the stream holds.
    const std::size_t count = std::min(size, state.input.size() - state.consumed);
    if (count == 0) {
        state.exhausted = true;
        return 0;
    }
    std::memcpy(buffer, state.input.data() + state.consumed, count);
    state.consumed += count;
    return count;
}

size_t writeOutput(void* buffer, size_t size, void* cookie) {
    auto& state = *static_cast<Exploding*>(cookie);
    if (state.exhausted) {
        return 0;
    }
    // written never passes limit, so limit - written cannot wrap; with limit 100 and 60 written, a
    // 50-byte block is refused whole and written stays 60.
    if (size > state.limit - state.written) {
        state.overflow = true;
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(state.fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            state.writeError = errno;
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    state.written += size;
    return size;
}

} // namespace

void explodeTo(std::span<const std::uint8_t> compressed, int fd, std::uint64_t expectedSize,
               const std::string& name) {
    Exploding state{.input = compressed, .fd = fd, .limit = expectedSize};
    const DynamiteResult result = dynamite_explode(readInput, writeOutput, &state);
    // The checks run from the most specific cause down, so what the callbacks saw is reported
    // before the decoder's general result or the byte count.
    if (state.writeError != 0) {
        throw ToolError("cannot write " + name + ": " + std::strerror(state.writeError));
    }
    if (state.exhausted) {
        throw ToolError("damaged archive: the compressed data of " + name + " is cut short");
    }
    if (state.overflow) {
        throw ToolError("damaged archive: " + name + " decodes to more than its stated size");
    }
    if (result != DYNAMITE_SUCCESS) {
        throw ToolError("damaged archive: the compressed data of " + name + " cannot be decoded");
    }
    // A stream that ends cleanly but early is caught only here, since writeOutput limits the count
    // from above alone.
    if (state.written != expectedSize) {
        throw ToolError("damaged archive: " + name + " decodes to " + std::to_string(state.written) +
                        " bytes instead of " + std::to_string(expectedSize));
    }
}

} // namespace loomia::tools
