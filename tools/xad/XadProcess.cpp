#include "tools/xad/XadProcess.h"

#include "engine/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

extern char** environ;

namespace loomia::xad {

namespace {

std::atomic<pid_t> runningGroup{0};
std::atomic<int> receivedSignal{0};

void passOn(int signal) {
    receivedSignal = signal;
    const pid_t group = runningGroup;
    if (group > 0) {
        ::kill(-group, signal);
    }
}

constexpr std::string_view questionLines[] = {
    "This archive requires a password to unpack.\n",
    "This archive requires a password to list.\n",
};
constexpr std::string_view prompt = "Password (will not be shown): ";
// Answers per run: the tools ask once; more questions mean something is off.
constexpr int maxAnswers = 4;

int exitStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

// Holds back the termination signals while a tool starts, so one that
// arrives meanwhile is passed on to the new tool instead of being lost.
class TerminationHeld {
public:
    TerminationHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            sigaddset(&set, signal);
        }
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;
    ~TerminationHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// A tool started in its own session; killed and reaped if still running
// when the object goes, so no path leaves a zombie or a stray tool.
class TerminalSession {
public:
    TerminalSession(const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
        master_ = FileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master_ || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
            throw std::system_error(errno, std::generic_category(), "pseudo-terminal");
        }
        char name[128];
        if (::ptsname_r(master_.get(), name, sizeof name) != 0) {
            throw std::system_error(errno, std::generic_category(), "ptsname");
        }
        // Held open until the tool has its own descriptor, so the terminal's
        // settings stay as set here.  No output processing: lines end in
        // "\n".  No echo from the start, so the answer never comes back into
        // the output, even from a tool that asks before it turns echo off.
        FileDescriptor terminal(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios settings{};
        if (!terminal || ::tcgetattr(terminal.get(), &settings) != 0) {
            throw std::system_error(errno, std::generic_category(), name);
        }
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(terminal.get(), TCSANOW, &settings);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // Opened after setsid(), without O_NOCTTY: it becomes the session's
        // controlling terminal, which is where the tools ask.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, name, O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
        sigset_t defaults;
        sigfillset(&defaults);
        sigset_t empty;
        sigemptyset(&empty);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &empty);

        std::vector<std::string> strings{tool.string()};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : strings) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        const int error = ::posix_spawn(&pid_, tool.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            pid_ = -1;
            throw std::system_error(error, std::generic_category(), tool.string());
        }
        runningGroup = pid_;
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;
    ~TerminalSession() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            master_.reset();
            reap();
        }
    }

    int master() const { return master_.get(); }
    int reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        runningGroup = 0;
        pid_ = -1;
        return exitStatus(status);
    }

private:
    FileDescriptor master_;
    pid_t pid_ = -1;
};

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

int runWithoutTerminal(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const LineHandler& onLine, const LineHandler& onPartial) {
    std::optional<ChildProcess> started;
    {
        TerminationHeld held;
        if (terminationRequested()) {
            return 128 + receivedSignal;
        }
        started.emplace(tool, arguments, SpawnOptions{});
        runningGroup = started->pid();
    }
    ChildProcess& process = *started;
    PromptFilter filter(onLine, onPartial);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(process.output(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        filter.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    filter.finish();
    process.closeOutput();
    const int status = process.reap();
    runningGroup = 0;
    return status;
}

} // namespace

bool PromptFilter::feed(std::string_view chunk) {
    if (swallowLineEnd_ && !chunk.empty()) {
        // The tool ends the hidden answer with a line feed of its own.
        if (chunk.front() == '\n') {
            chunk.remove_prefix(1);
        }
        swallowLineEnd_ = false;
    }
    pending_ += chunk;
    for (std::string_view line : questionLines) {
        for (auto at = pending_.find(line); at != std::string::npos; at = pending_.find(line)) {
            pending_.erase(at, line.size());
        }
    }
    bool asked = false;
    if (const auto at = pending_.find(prompt); at != std::string::npos) {
        pending_.erase(at, prompt.size());
        asked = true;
        swallowLineEnd_ = true;
    }
    std::size_t start = 0;
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
        onLine_(std::string_view(pending_).substr(start, end - start));
        start = end + 1;
    }
    pending_.erase(0, start);
    if (onPartial_ && !pending_.empty()) {
        onPartial_(pending_);
    }
    return asked;
}

void PromptFilter::finish() {
    if (!pending_.empty()) {
        onLine_(pending_);
        pending_.clear();
    }
}

int runXad(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
           const std::optional<std::string>& password, const LineHandler& onLine,
           const LineHandler& onPartial) {
    if (!password) {
        return runWithoutTerminal(tool, arguments, onLine, onPartial);
    }
    std::optional<TerminalSession> started;
    {
        TerminationHeld held;
        if (terminationRequested()) {
            return 128 + receivedSignal;
        }
        started.emplace(tool, arguments);
    }
    TerminalSession& session = *started;
    PromptFilter filter(onLine, onPartial);
    int answers = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(session.master(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EIO: the tool has closed its side of the terminal.
        if (n <= 0) {
            break;
        }
        if (filter.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
            if (++answers > maxAnswers) {
                break; // the session's end kills the tool
            }
            writeAll(session.master(), *password + "\n");
        }
    }
    filter.finish();
    if (answers > maxAnswers) {
        return 1;
    }
    return session.reap();
}

XadOutput captureXad(const std::filesystem::path& tool, const std::vector<std::string>& arguments) {
    XadOutput output;
    output.status = runXad(tool, arguments, std::nullopt, [&](std::string_view line) {
        output.text += line;
        output.text += '\n';
    });
    return output;
}

std::string pathArgument(const std::filesystem::path& path) {
    const std::string text = path.string();
    return text.starts_with("-") ? "./" + text : text;
}

void forwardTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait of this program's own (opening or reading a
    // file) ends with EINTR, so termination is not held up by it.
    action.sa_flags = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

bool terminationRequested() {
    return receivedSignal != 0;
}

} // namespace loomia::xad
