#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia::test {

// One finished run of a program: its exit status and its output (stdout and
// stderr together).
struct ProgramRun {
    int status = -1;
    std::string output;
};

// Runs program (a path) to its end, optionally in another working folder and
// with "NAME=value" entries added to its environment.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::optional<std::filesystem::path>& cwd = std::nullopt,
                      const std::vector<std::string>& environment = {});

// The program of that name on PATH; empty when there is none.
std::filesystem::path findProgram(const std::string& name);

// Our own stand-in for a system tool in the build's resource folder.
std::filesystem::path systemToolPath(const std::string& name);

} // namespace loomia::test
