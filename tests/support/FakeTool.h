#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loomia::test {

// A tiny stand-in for an archive tool: a shell script that records every
// call's arguments and then runs the given shell body (scripted output,
// chunks with pauses, an exit status).
class FakeTool {
public:
    // Writes the script at `path`.  `body` is /bin/sh code run after the
    // arguments are recorded.
    FakeTool(std::filesystem::path path, const std::string& body = "exit 0");

    const std::filesystem::path& path() const { return path_; }
    // The arguments of every call so far, in order (without the program name).
    std::vector<std::vector<std::string>> calls() const;
    // The standard input each call received (recorded only when the body
    // runs `cat > "$FAKE_STDIN"`).
    std::filesystem::path stdinLog() const { return path_.string() + ".stdin"; }

private:
    std::filesystem::path path_;
    std::filesystem::path log_;
};

// A resource folder with empty Tools/x86_64, Tools/shared and Tools/system.
void makeResourceFolders(const std::filesystem::path& resources);

} // namespace loomia::test
