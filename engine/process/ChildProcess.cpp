#include "engine/process/ChildProcess.h"

#include "engine/process/PasswordLine.h"
#include "engine/process/SpecialFileFilter.h"
#include "engine/process/ToolConfinement.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

extern char** environ;

namespace loomia {

SpawnOptions::~SpawnOptions() {
    wipePassword(stdinPayload);
}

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

// Everything the new process does before it runs the tool, worked out
// beforehand: it runs in this process's memory (see startProcess) and may
// only make system calls.
struct ChildPlan {
    const char* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    // Opened after setsid() and without O_NOCTTY, so it becomes the new
    // session's controlling terminal, which is where such tools ask; it is
    // then standard input, output and error.
    const char* terminal = nullptr;
    // Descriptors for standard input, output and error; -1: the null device.
    int input = -1;
    int output = -1;
    int error = -1;
    int folder = -1;
    const char* cwd = nullptr;
    pid_t parent = -1;
    const sock_fprog* filter = nullptr;
    // Set: the tool is confined to `confinedTo`, and starts there or, when
    // set, in the caller's working folder found again by its path.
    const ConfinementPlan* confinement = nullptr;
    int confinedTo = -1;
    const char* callersFolder = nullptr;
    // The tool's file size limit, when set (see SpawnOptions).
    const rlimit* fileSizeLimit = nullptr;
    // Set by the new process when a step fails: that step's errno.  It lies
    // in memory shared with the new process also when that runs on a copy.
    int* failure = nullptr;
};

// Gives up in the new process: the parent reads the errno from the plan.
int giveUp(ChildPlan& plan) {
    *plan.failure = errno != 0 ? errno : EINVAL;
    ::_exit(127);
}

// A descriptor meant for 0, 1 or 2 that already sits on one of them is first
// moved above, so putting another one in place cannot close it.
int movedAbove(int fd) {
    return fd >= 0 && fd <= STDERR_FILENO ? ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : fd;
}

// Puts `from` (moved above 2 before) on `to`; -1: the null device, opened
// in `nullMode`.
int connectStandard(int from, int to, int nullMode) {
    if (from >= 0) {
        return ::dup2(from, to) < 0 ? -1 : 0;
    }
    const int null = ::open("/dev/null", nullMode);
    if (null < 0) {
        return -1;
    }
    // With `to` closed in the caller the null device may land there already.
    if (null != to && (::dup2(null, to) < 0 || ::close(null) != 0)) {
        return -1;
    }
    return 0;
}

// The new process, up to running the tool.  It shares this process's memory
// while this thread waits (CLONE_VM | CLONE_VFORK), like posix_spawn, so it
// copies no page tables; it only makes system calls and writes nothing but
// *plan.failure.  (A tool confined with a user namespace of its own starts
// from a copy of the memory instead, see ToolConfinement.)
int runPlan(void* argument) {
    ChildPlan& plan = *static_cast<ChildPlan*>(argument);
    // The caller's handlers must never run here: every signal back to its
    // default (the caller blocked them all before starting us).
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) {
            ::sigaction(signal, &standard, nullptr); // glibc's own signals refuse; that is fine
        }
    }
    // A file that would pass the limit fails to grow instead of ending the
    // tool, which then says why ("File too large").
    if (plan.fileSizeLimit) {
        struct sigaction ignored {};
        ignored.sa_handler = SIG_IGN;
        if (::sigaction(SIGXFSZ, &ignored, nullptr) != 0 ||
            ::setrlimit(RLIMIT_FSIZE, plan.fileSizeLimit) != 0) {
            return giveUp(plan);
        }
    }
    // A session of its own: its group lets cancelling reach the tool's
    // children too, and it has no controlling terminal unless given one.
    if (::setsid() < 0) {
        return giveUp(plan);
    }
    if (plan.terminal) {
        const int terminal = ::open(plan.terminal, O_RDWR);
        if (terminal < 0) {
            return giveUp(plan);
        }
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
            if (::dup2(terminal, fd) < 0) {
                return giveUp(plan);
            }
        }
        if (terminal > STDERR_FILENO) {
            ::close(terminal);
        }
    } else {
        plan.input = movedAbove(plan.input);
        plan.output = movedAbove(plan.output);
        plan.error = movedAbove(plan.error);
        if (connectStandard(plan.input, STDIN_FILENO, O_RDONLY) != 0 ||
            connectStandard(plan.output, STDOUT_FILENO, O_WRONLY) != 0 ||
            connectStandard(plan.error, STDERR_FILENO, O_WRONLY) != 0) {
            return giveUp(plan);
        }
    }
    if (plan.confinement) {
        // From here on only paths lead anywhere: a folder opened before
        // would lead outside.
        if (confineToFolder(*plan.confinement, plan.confinedTo) != 0 ||
            (plan.callersFolder && ::chdir(plan.callersFolder) != 0)) {
            return giveUp(plan);
        }
    } else if (plan.folder >= 0 && ::fchdir(plan.folder) != 0) {
        return giveUp(plan);
    }
    if (plan.cwd && ::chdir(plan.cwd) != 0) {
        return giveUp(plan);
    }
    // Dies with the thread that started it.  Should the caller have died
    // before this took effect, the tool is not run at all.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        return giveUp(plan);
    }
    if (::getppid() != plan.parent) {
        ::_exit(127);
    }
    // Nothing but the three standard streams reaches the tool.  Older
    // kernels cannot do this; the caller's descriptors are all close-on-exec.
    ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
    if (plan.filter && (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, plan.filter) != 0)) {
        return giveUp(plan);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.argv, plan.envp);
    return giveUp(plan);
}

// Blocks every signal of the calling thread for its lifetime.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

private:
    sigset_t previous_;
};

// ThreadSanitizer takes every clone for a fork and, in the new process,
// marks its own state as forked; with CLONE_VM that state is this process's,
// whose next thread would then end it.  Under it the new process runs on a
// copy of the memory instead (still waited for until it runs the tool).
#if defined(__SANITIZE_THREAD__)
constexpr int sharedMemory = 0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int sharedMemory = 0;
#else
constexpr int sharedMemory = CLONE_VM;
#endif
#else
constexpr int sharedMemory = CLONE_VM;
#endif

// Runs the plan in a new process and returns its id once the tool runs
// there; throws std::system_error naming the tool when it could not start.
pid_t startProcess(ChildPlan& plan, const std::filesystem::path& tool) {
    // The new process's stack, and at its far end the failure it may report:
    // a shared mapping, so the report arrives also from a copy.
    constexpr std::size_t stackSize = 256 * 1024;
    void* stack =
        ::mmap(nullptr, stackSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        throw std::system_error(errno, std::generic_category(), tool.string());
    }
    plan.failure = static_cast<int*>(stack);
    plan.parent = ::getpid();
    pid_t pid = -1;
    int error = 0;
    {
        const SignalsHeld held;
        const int memory = plan.confinement && ownMemory(*plan.confinement) ? 0 : sharedMemory;
        pid = ::clone(runPlan, static_cast<char*>(stack) + stackSize, memory | CLONE_VFORK | SIGCHLD, &plan);
        error = errno;
    }
    const int failure = *plan.failure;
    plan.failure = nullptr;
    ::munmap(stack, stackSize);
    if (pid < 0) {
        throw std::system_error(error, std::generic_category(), tool.string());
    }
    if (failure != 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw std::system_error(failure, std::generic_category(), tool.string());
    }
    return pid;
}

// The tool's standard input: the caller's descriptor, the payload through a
// pipe, or the null device when there is neither.  Returns the pipe's
// reading end.
FileDescriptor connectInput(ChildPlan& plan, const SpawnOptions& options) {
    if (options.inputFrom >= 0) {
        plan.input = options.inputFrom;
        return {};
    }
    const std::string& payload = options.stdinPayload;
    if (payload.empty()) {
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
    plan.input = readEnd.get();
    return std::move(readEnd);
}

// The tool's standard output and error: into the caller's descriptors (the
// null device for one not given), on one pipe (standard output on the null
// device when discarded), or both on the null device without a pipe.
// Returns the pipe's reading and writing ends.
std::pair<FileDescriptor, FileDescriptor> connectOutput(ChildPlan& plan, const SpawnOptions& options) {
    if (options.outputInto >= 0 || options.errorInto >= 0) {
        plan.output = options.outputInto;
        plan.error = options.errorInto;
        return {};
    }
    if (!options.pipeOutput) {
        return {};
    }
    auto [readEnd, writeEnd] = makePipe();
    // A larger pipe means fewer wake-ups for tools that print a lot.
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 1 << 20);
    plan.output = options.discardStandardOutput ? -1 : writeEnd.get();
    plan.error = writeEnd.get();
    return {std::move(readEnd), std::move(writeEnd)};
}

// Pointers to the texts' characters, ending with a null pointer, as
// execve takes argument and environment lists.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                           const SpawnOptions& options) {
    ChildPlan plan;
    // Our copies of the tool's ends of its pipes or terminal, open until the
    // tool has its own.
    FileDescriptor heldInput;
    FileDescriptor heldOutput;
    Terminal terminal;
    if (options.onTerminal) {
        terminal = openTerminal();
        plan.terminal = terminal.name.c_str();
        output_ = std::move(terminal.master);
        heldInput = std::move(terminal.held);
    } else {
        heldInput = connectInput(plan, options);
        auto [readEnd, writeEnd] = connectOutput(plan, options);
        output_ = std::move(readEnd);
        heldOutput = std::move(writeEnd);
    }
    // The tool starts in another folder: a relative path to it would lead elsewhere.
    const std::string program = tool.is_relative() ? std::filesystem::absolute(tool).string() : tool.string();
    std::vector<std::string> argvStrings;
    argvStrings.reserve(arguments.size() + 1);
    argvStrings.push_back(tool.string());
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = pointersTo(argvStrings);
    std::vector<std::string> envStrings = buildEnvironment(options.environment);
    const std::vector<char*> envp = pointersTo(envStrings);
    const std::string cwd = options.cwd ? options.cwd->string() : std::string();

    plan.program = program.c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.folder = options.folder;
    plan.cwd = options.cwd ? cwd.c_str() : nullptr;
    plan.filter = options.refuseSpecialFiles ? &specialFileFilter() : nullptr;
    rlimit fileSizeLimit{};
    if (options.fileSizeLimit > 0) {
        fileSizeLimit.rlim_cur = std::min<rlim_t>(options.fileSizeLimit, RLIM_INFINITY - 1);
        fileSizeLimit.rlim_max = fileSizeLimit.rlim_cur;
        plan.fileSizeLimit = &fileSizeLimit;
    }
    ConfinementPlan confinement;
    std::string callersFolder;
    if (options.confinedTo >= 0) {
        if (options.folder != AT_FDCWD && options.folder != options.confinedTo) {
            throw std::system_error(EINVAL, std::generic_category(), tool.string());
        }
        confinement = confinementPlan();
        plan.confinement = &confinement;
        plan.confinedTo = options.confinedTo;
        if (options.folder == AT_FDCWD) {
            std::error_code error;
            callersFolder = std::filesystem::current_path(error).string();
            if (error) {
                throw std::system_error(error, tool.string());
            }
            plan.callersFolder = callersFolder.c_str();
        }
    }
    pid_ = startProcess(plan, tool);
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
