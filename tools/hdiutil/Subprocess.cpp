#include "Subprocess.h"

#include "Interruption.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace loomia::tools::hdiutil {

namespace {

class Pipe {
public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    bool ok() const { return fds_[0] >= 0; }
    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    void closeRead() { closeOne(fds_[0]); }
    void closeWrite() { closeOne(fds_[1]); }

private:
    static void closeOne(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int fds_[2];
};

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// A termination signal meant for us alone still has to end the helper;
// called whenever a blocking call returned with EINTR.
class Forwarder {
public:
    explicit Forwarder(pid_t pid) : pid_(pid) {}
    void check() {
        if (interrupted() && !done_) {
            ::kill(pid_, SIGTERM);
            done_ = true;
        }
    }

private:
    pid_t pid_;
    bool done_ = false;
};

int waitFor(pid_t pid, Forwarder& forwarder) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
        forwarder.check();
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments, bool quiet) {
    std::vector<std::string> argvText;
    argvText.reserve(arguments.size() + 1);
    argvText.push_back(program);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& item : argvText) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);

    ProgramResult result;
    if (interrupted()) {
        result.output = "interrupted";
        return result;
    }
    Pipe pipe;
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        if (!pipe.ok()) {
            result.output = std::string("pipe: ") + std::strerror(errno);
            return result;
        }
        ::posix_spawn_file_actions_adddup2(actions.get(), pipe.writeEnd(), STDOUT_FILENO);
        ::posix_spawn_file_actions_adddup2(actions.get(), pipe.writeEnd(), STDERR_FILENO);
    } else {
        // Our own standard output carries no tool chatter; errors still reach the log.
        ::posix_spawn_file_actions_adddup2(actions.get(), STDERR_FILENO, STDOUT_FILENO);
    }

    pid_t pid = 0;
    const int spawnError =
        program.find('/') == std::string::npos
            ? ::posix_spawnp(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ)
            : ::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (spawnError != 0) {
        result.output = program + ": " + std::strerror(spawnError);
        return result;
    }
    result.launched = true;
    Forwarder forwarder(pid);
    forwarder.check(); // a signal that came during the spawn
    if (quiet) {
        pipe.closeWrite();
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipe.readEnd(), buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            } else {
                forwarder.check();
            }
        }
    }
    result.exitStatus = waitFor(pid, forwarder);
    return result;
}

} // namespace loomia::tools::hdiutil
