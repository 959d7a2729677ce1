#include "engine/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace loomia {

std::pair<FileDescriptor, FileDescriptor> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

namespace {

std::vector<std::string> buildEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto eq = text.find('=');
        const std::string_view name = text.substr(0, eq);
        bool replaced = false;
        for (const std::string& extra : overrides) {
            if (std::string_view(extra).substr(0, extra.find('=')) == name) {
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            result.emplace_back(text);
        }
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

// A new pseudo-terminal: the master side (returned) and the name of the
// terminal side, set up so that a tool's output passes unchanged (no line
// end translation), a typed answer is never echoed back into the output
// (even by a tool that asks before it turns echo off), and a carriage return
// in an answer stays one.  The terminal side is held open until the tool
// has it, so these settings stay.
struct Terminal {
    FileDescriptor master;
    FileDescriptor held;
    std::string name;
};

Terminal openTerminal() {
    Terminal terminal;
    terminal.master = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal.master || ::grantpt(terminal.master.get()) != 0 || ::unlockpt(terminal.master.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
    }
    char name[128];
    if (::ptsname_r(terminal.master.get(), name, sizeof name) != 0) {
        throw std::system_error(errno, std::generic_category(), "ptsname");
    }
    terminal.name = name;
    terminal.held = FileDescriptor(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    if (!terminal.held || ::tcgetattr(terminal.held.get(), &settings) != 0) {
        throw std::system_error(errno, std::generic_category(), name);
    }
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    ::tcsetattr(terminal.held.get(), TCSANOW, &settings);
    return terminal;
}

// RAII for the posix_spawn attribute objects.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                           const SpawnOptions& options) {
    SpawnSetup setup;

    FileDescriptor stdinRead;
    FileDescriptor outputWrite;
    Terminal terminal;
    if (options.onTerminal) {
        terminal = openTerminal();
        // Opened after setsid() and without O_NOCTTY: it becomes the new
        // session's controlling terminal, which is where such tools ask.
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, terminal.name.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, STDIN_FILENO, STDERR_FILENO);
        output_ = std::move(terminal.master);
    } else {
        if (options.inputFrom >= 0) {
            posix_spawn_file_actions_adddup2(&setup.actions, options.inputFrom, STDIN_FILENO);
        } else if (!options.stdinPayload.empty()) {
            auto [readEnd, writeEnd] = makePipe();
            // The payload (a password and a line end) is written before the tool
            // starts: it fits the pipe, and no SIGPIPE can occur while we hold
            // the reading end ourselves.
            if (options.stdinPayload.size() > 65536) {
                throw std::system_error(E2BIG, std::generic_category(), "standard input payload");
            }
            const char* data = options.stdinPayload.data();
            std::size_t left = options.stdinPayload.size();
            while (left > 0) {
                const ssize_t written = ::write(writeEnd.get(), data, left);
                if (written < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    throw std::system_error(errno, std::generic_category(), "standard input payload");
                }
                data += written;
                left -= static_cast<std::size_t>(written);
            }
            stdinRead = std::move(readEnd);
            posix_spawn_file_actions_adddup2(&setup.actions, stdinRead.get(), STDIN_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        }

        const auto redirect = [&setup](int fd, int target) {
            if (fd >= 0) {
                posix_spawn_file_actions_adddup2(&setup.actions, fd, target);
            } else {
                posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", O_WRONLY, 0);
            }
        };
        if (options.outputInto >= 0 || options.errorInto >= 0) {
            redirect(options.outputInto, STDOUT_FILENO);
            redirect(options.errorInto, STDERR_FILENO);
        } else if (options.pipeOutput) {
            auto [readEnd, writeEnd] = makePipe();
            // A larger pipe means fewer wake-ups for tools that print a lot.
            ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20);
            output_ = std::move(readEnd);
            outputWrite = std::move(writeEnd);
            if (options.discardStandardOutput) {
                posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            } else {
                posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDOUT_FILENO);
            }
            posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDERR_FILENO);
        } else {
            posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
    }
    if (options.cwd) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str());
    }

    // A session of its own: its group lets cancelling reach the tool's
    // children too, and it has no controlling terminal unless given one
    // here.  The default signal dispositions and mask, whatever the caller had.
    sigset_t defaults;
    sigfillset(&defaults);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setsigmask(&setup.attributes, &empty);

    std::vector<std::string> argvStrings;
    argvStrings.reserve(arguments.size() + 1);
    argvStrings.push_back(tool.string());
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStrings) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> envStrings = buildEnvironment(options.environment);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const int error =
        ::posix_spawn(&pid_, tool.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (error != 0) {
        pid_ = -1;
        throw std::system_error(error, std::generic_category(), tool.string());
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        kill();
        output_.reset();
        reap();
    }
}

void ChildProcess::answer(std::string_view text) {
    while (!text.empty() && output_) {
        const ssize_t written = ::write(output_.get(), text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the tool has gone; its exit status tells
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ChildProcess::kill() {
    if (pid_ > 0 && !reaped_) {
        ::kill(-pid_, SIGKILL);
    }
}

void ChildProcess::waitForExit() {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

int ChildProcess::reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            reaped_ = true;
            return -1;
        }
    }
    reaped_ = true;
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return WTERMSIG(status);
    }
    return -1;
}

} // namespace loomia
