#include "support/RunProgram.h"

#include "engine/ChildProcess.h"

#include <unistd.h>

#include <cerrno>

namespace loomia::test {

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    ChildProcess child(program, arguments, SpawnOptions{});
    ProgramResult result;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(child.output(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    result.status = child.reap();
    return result;
}

} // namespace loomia::test
