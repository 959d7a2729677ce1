#include "support/ProgramRun.h"

#include "engine/ChildProcess.h"

#include <unistd.h>

#include <cerrno>

namespace loomia::test {

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::vector<std::string>& environment) {
    SpawnOptions options;
    options.stdinPayload = input;
    options.environment = environment;
    ChildProcess process(program, arguments, options);
    ProgramResult result;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(process.output(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    process.closeOutput();
    result.status = process.reap();
    return result;
}

} // namespace loomia::test
