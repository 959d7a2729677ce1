#pragma once

#include "engine/process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loomia {

// A new pipe, both ends closed on exec: the reading end, then the writing end.
std::pair<FileDescriptor, FileDescriptor> makePipe();

struct SpawnOptions {
    // The working folder; relative to `folder` when that is given.
    std::optional<std::filesystem::path> cwd;
    // Written to standard input before the tool starts; empty = /dev/null.
    std::string stdinPayload;
    // Entries "NAME=value" added to (or replacing in) the process environment.
    std::vector<std::string> environment;
    // false: output to /dev/null and no pipe (used for fire-and-wait helpers).
    bool pipeOutput = true;
    // true: standard input, output and error are a pseudo-terminal that is
    // the tool's controlling terminal, for tools that ask for a password only
    // on a terminal.  output() is then the terminal's master side, which
    // also takes the answers (answer()).  Without it the tool has no
    // controlling terminal at all, so it can never ask on the user's.
    bool onTerminal = false;
    // With pipeOutput: standard output to /dev/null, only standard error piped.
    bool discardStandardOutput = false;
    // Descriptors the caller owns, for two tools joined by a pipe.  Standard
    // input from inputFrom (instead of the payload or /dev/null).  When
    // outputInto or errorInto is set, no pipe is made: standard output goes
    // to outputInto and standard error to errorInto, either one to /dev/null
    // when it is -1, and output() is -1.
    int inputFrom = -1;
    int outputInto = -1;
    int errorInto = -1;
    // An open folder (not owned) the tool starts in, so relative paths in
    // its arguments lead there however the path to that folder changes
    // meanwhile.  AT_FDCWD (or any negative number): the caller's working
    // folder.
    int folder = AT_FDCWD;
    // The kernel refuses the tool (and whatever it starts) every device
    // node, pipe or socket it tries to create with mknod: an archive must
    // never plant one, whoever extracts it.  The tool sees EPERM.
    bool refuseSpecialFiles = false;
    // An open folder (not owned): the tool (and whatever it starts) can
    // change nothing outside it, see ToolConfinement.  `folder` is then this
    // folder or AT_FDCWD, which the tool reaches by the path of the caller's
    // working folder.  -1: not confined.
    int confinedTo = -1;
    // No file the tool (or whatever it starts) writes may grow beyond this
    // many bytes: a write past it fails with EFBIG ("File too large"), it
    // does not end the tool.  0: no limit.
    std::uint64_t fileSizeLimit = 0;

    // The payload may hold a password: wiped when the options go.
    ~SpawnOptions();
};

// A tool process in a session (and so a process group) of its own, with standard output and
// standard error on one pipe.  The destructor never leaves a zombie: a
// process still running then is killed (with its group) and reaped.
// The process is killed as well when the thread that started it ends, and
// so when this program dies in any way, SIGKILL included: the calling
// thread must outlive it (every caller waits for its tools).  It gets no
// descriptors but its standard input, output and error.
class ChildProcess {
public:
    // Throws std::system_error naming the tool's path when it cannot start.
    ChildProcess(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                 const SpawnOptions& options);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    // Reading end of the output pipe (-1 without a pipe).
    int output() const { return output_.get(); }
    void closeOutput() { output_.reset(); }
    // Types text on the tool's terminal (only with SpawnOptions::onTerminal).
    void answer(std::string_view text);

    // Kills the process and its group at once.
    void kill();
    // Blocks until the process has exited, without reaping it, so its
    // process group id cannot be reused while someone may still signal it.
    void waitForExit();
    // Reaps the process; returns its exit status (the signal number when killed by one).
    int reap();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    FileDescriptor output_;
};

} // namespace loomia
