#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {
class ChildProcess;
} // namespace loomia

namespace loomia::test {

// One finished run of a program.
struct ProgramResult {
    int status = -1;
    std::string output; // standard output and standard error, interleaved
};

struct ProgramOptions {
    std::optional<std::filesystem::path> cwd;
    // Standard input; /dev/null when empty.
    std::string input;
    // "NAME=value" entries added to this process's environment.
    std::vector<std::string> environment;
};

// Runs a program to its end (arguments as separate elements, no shell).
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const ProgramOptions& options = {});

// Reads a started program's output to its end and waits for the program.
ProgramResult finishProgram(ChildProcess& process);

// The program of that name on PATH; empty when there is none.
std::filesystem::path findProgram(const std::string& name);

// Our own stand-in for a system tool in the build's resource folder.
std::filesystem::path systemToolPath(const std::string& name);

} // namespace loomia::test
