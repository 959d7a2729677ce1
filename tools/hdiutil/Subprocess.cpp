#include "Subprocess.h"

#include "Interruption.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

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

// Starts the helper with standard input on the null device and its output
// into `output` (-1: our standard error), dying with us even when we are
// killed outright, so nothing goes on extracting for nobody.  This program
// is single-threaded, so the new process may do more than system calls.
// Returns its id, or -1 with errno set when it could not start.
pid_t start(const std::string& program, std::vector<char*>& argv, int output) {
    Pipe failure; // carries exec's errno; closed by a successful exec
    if (!failure.ok()) {
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        const int into = output >= 0 ? output : STDERR_FILENO;
        if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(into, STDOUT_FILENO) < 0 ||
            ::dup2(into, STDERR_FILENO) < 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
            ::_exit(127);
        }
        if (::getppid() != parent) {
            ::_exit(127); // we died before the setting took effect
        }
        if (program.find('/') == std::string::npos) {
            ::execvp(program.c_str(), argv.data());
        } else {
            ::execv(program.c_str(), argv.data());
        }
        const int error = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(failure.writeEnd(), &error, sizeof error);
        ::_exit(127);
    }
    failure.closeWrite();
    int error = 0;
    ssize_t got;
    do {
        got = ::read(failure.readEnd(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return pid;
}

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
    if (quiet && !pipe.ok()) {
        result.output = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    // Our own standard output carries no tool chatter; errors still reach the log.
    const pid_t pid = start(program, argv, quiet ? pipe.writeEnd() : -1);
    if (pid < 0) {
        result.output = program + ": " + std::strerror(errno);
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
