#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loomia::test {

struct ProgramResult {
    int status = -1;    // exit status
    std::string output; // standard output and standard error together
};

// Runs a program to its end (arguments as separate elements, no shell).
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

} // namespace loomia::test
