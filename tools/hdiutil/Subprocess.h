#pragma once

#include <string>
#include <vector>

namespace loomia::tools::hdiutil {

// Runs one helper program (searched on PATH when the name has no slash) with
// each argument as its own argv element, and waits for it.
struct ProgramResult {
    bool launched = false;
    int exitStatus = -1; // 128 + signal number when it was killed
    std::string output;  // stdout and stderr together, only when captured
};

// quiet: the program's output is collected instead of passed through, so a
// chatty helper only shows its words when it fails.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments, bool quiet);

} // namespace loomia::tools::hdiutil
