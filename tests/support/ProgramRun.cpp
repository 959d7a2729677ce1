#include "support/ProgramRun.h"

#include "engine/process/ChildProcess.h"
#include "engine/process/ReadUntilEnd.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace loomia::test {

ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options) {
    SpawnOptions spawn;
    spawn.cwd = options.cwd;
    spawn.stdinPayload = options.input;
    spawn.environment = options.environment;
    ChildProcess process(program, arguments, spawn);
    return finishProgram(process);
}

ProgramResult finishProgram(ChildProcess& process) {
    ProgramResult result;
    readUntilEnd(process.output(), [&](std::string_view chunk) {
        result.output += chunk;
        return true;
    });
    process.closeOutput();
    result.status = process.reap();
    return result;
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
