#pragma once

#include "support/RecordPipe.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace loomia::test {

// A tiny stand-in for an archive tool: a shell script that records every
// call's arguments and then runs the given shell body (scripted output,
// chunks with pauses, an exit status).  It records into named pipes, which
// it can write also where it runs confined.
class FakeTool {
public:
    // Writes the script at `path`.  `body` is /bin/sh code run after the
    // arguments are recorded.
    FakeTool(std::filesystem::path path, const std::string& body = "exit 0");

    const std::filesystem::path& path() const { return path_; }
    // The arguments of every call so far, in order (without the program name).
    std::vector<std::vector<std::string>> calls() const;
    // What the calls wrote to "$FAKE_STDIN" (a body that runs
    // `cat > "$FAKE_STDIN"` records its standard input), since the start or
    // clearStdin().
    std::string stdinText() const { return stdin_->text(); }
    void clearStdin() const { stdin_->clear(); }

private:
    std::filesystem::path path_;
    std::shared_ptr<RecordPipe> arguments_;
    std::shared_ptr<RecordPipe> stdin_;
};

// A resource folder with empty Tools/x86_64, Tools/shared and Tools/system.
void makeResourceFolders(const std::filesystem::path& resources);

} // namespace loomia::test
