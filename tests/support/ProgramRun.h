#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loomia::test {

struct ProgramResult {
    int status = -1;
    std::string output; // standard output and standard error, interleaved
};

// Runs a program to its end (stdin: `input`, or /dev/null when empty;
// `environment`: "NAME=value" entries added to this process's environment).
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::string& input = {}, const std::vector<std::string>& environment = {});

} // namespace loomia::test
