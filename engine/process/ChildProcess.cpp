#include "engine/process/ChildProcess.h"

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

// The tool's standard input, output and error on the terminal of that name.
void connectTerminal(posix_spawn_file_actions_t& actions, const std::string& name) {
    // Opened after setsid() and without O_NOCTTY: it becomes the new
    // session's controlling terminal, which is where such tools ask.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
}

// The tool's standard input: the caller's descriptor, the payload through a
// pipe, or the null device when there is neither.  Returns the pipe's
// reading end.
FileDescriptor connectInput(posix_spawn_file_actions_t& actions, const SpawnOptions& options) {
    if (options.inputFrom >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.inputFrom, STDIN_FILENO);
        return {};
    }
    const std::string& payload = options.stdinPayload;
    if (payload.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        return {};
    }
    auto [readEnd, writeEnd] = makePipe();
    // The payload (a password and a line end) is written before the tool
    // starts: it fits the pipe, and no SIGPIPE can occur while we hold the
    // reading end ourselves.
    if (payload.size() > 65536) {
        throw std::system_error(E2BIG, std::generic_category(), "standard input payload");
    }
    const char* data = payload.data();
    std::size_t left = payload.size();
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
    posix_spawn_file_actions_adddup2(&actions, readEnd.get(), STDIN_FILENO);
    return std::move(readEnd);
}

// The tool's standard output and error: into the caller's descriptors (the
// null device for one not given), on one pipe (standard output on the null
// device when discarded), or both on the null device without a pipe.
// Returns the pipe's reading and writing ends.
std::pair<FileDescriptor, FileDescriptor> connectOutput(posix_spawn_file_actions_t& actions,
                                                        const SpawnOptions& options) {
    if (options.outputInto >= 0 || options.errorInto >= 0) {
        const auto redirect = [&actions](int fd, int target) {
            if (fd >= 0) {
                posix_spawn_file_actions_adddup2(&actions, fd, target);
            } else {
                posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
            }
        };
        redirect(options.outputInto, STDOUT_FILENO);
        redirect(options.errorInto, STDERR_FILENO);
        return {};
    }
    if (!options.pipeOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        return {};
    }
    auto [readEnd, writeEnd] = makePipe();
    // A larger pipe means fewer wake-ups for tools that print a lot.
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20);
    if (options.discardStandardOutput) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDERR_FILENO);
    return {std::move(readEnd), std::move(writeEnd)};
}

// A session of its own: its group lets cancelling reach the tool's children
// too, and it has no controlling terminal unless given one.  The default
// signal dispositions and mask, whatever the caller had.
void startOwnSession(posix_spawnattr_t& attributes) {
    sigset_t defaults;
    sigfillset(&defaults);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
}

// Pointers to the texts' characters, ending with a null pointer, as
// posix_spawn takes argument and environment lists.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the tool with the arguments after its own path, in the
// environment with the overrides; returns its process id.
pid_t spawn(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const SpawnSetup& setup) {
    std::vector<std::string> argvStrings;
    argvStrings.reserve(arguments.size() + 1);
    argvStrings.push_back(tool.string());
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = pointersTo(argvStrings);
    std::vector<std::string> envStrings = buildEnvironment(environment);
    const std::vector<char*> envp = pointersTo(envStrings);

    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, tool.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), tool.string());
    }
    return pid;
}

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                           const SpawnOptions& options) {
    SpawnSetup setup;
    // Our copies of the tool's ends of its pipes or terminal, open until the
    // tool has its own.
    FileDescriptor heldInput;
    FileDescriptor heldOutput;
    if (options.onTerminal) {
        Terminal terminal = openTerminal();
        connectTerminal(setup.actions, terminal.name);
        output_ = std::move(terminal.master);
        heldInput = std::move(terminal.held);
    } else {
        heldInput = connectInput(setup.actions, options);
        auto [readEnd, writeEnd] = connectOutput(setup.actions, options);
        output_ = std::move(readEnd);
        heldOutput = std::move(writeEnd);
    }
    if (options.cwd) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str());
    }
    startOwnSession(setup.attributes);
    pid_ = spawn(tool, arguments, options.environment, setup);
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
