#include "support/ProgramRun.h"

#include "engine/ChildProcess.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace loomia::test {

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::optional<std::filesystem::path>& cwd,
                      const std::vector<std::string>& environment) {
    SpawnOptions options;
    options.cwd = cwd;
    options.environment = environment;
    ChildProcess child(program, arguments, options);
    ProgramRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(child.output(), buffer, sizeof buffer);
        if (got > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    child.closeOutput();
    child.waitForExit();
    run.status = child.reap();
    return run;
}

std::filesystem::path findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

std::filesystem::path systemToolPath(const std::string& name) {
    return std::filesystem::path(LOOMIA_TEST_RESOURCES) / "Tools/system" / name;
}

} // namespace loomia::test
