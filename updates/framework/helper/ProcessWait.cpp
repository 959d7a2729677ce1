/*
 * Helps the update helper wait on processes and on the installed marker, polling every 50 ms where
 * no kernel notice is available. waitForExit watches a process that need not be a child, through a
 * process descriptor or else by probing it with signal 0. startDetached spawns a program in its
 * own session, with standard input on /dev/null and SIGPIPE back at its default.
 * waitForAcknowledgement polls until the marker is gone, the child exits, or the deadline passes.
 */
#include "updates/framework/helper/ProcessWait.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

extern char** environ;

namespace loomia::updates {

namespace {

constexpr std::chrono::milliseconds pollInterval{50};

bool present(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status counts a dangling symlink marker as present, and any error reading it counts
    // as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

bool waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    // A process descriptor cannot be fooled by a reused id once opened.
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0) {
        pollfd entry{descriptor, POLLIN, 0};
        int ready = -1;
        do {
            ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        ::close(descriptor);
        // The descriptor reads as ready once the process has exited, so 0 from poll means the time
        // ran out.
        return ready > 0;
    }
    // ESRCH means no such process, so it has already exited; other failures fall back to probing.
    if (errno == ESRCH) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // EPERM means the process exists under another user, so it still counts as running.
    while (::kill(pid, 0) == 0 || errno == EPERM) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}

pid_t startDetached(const std::filesystem::path& program) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_init(&attributes);
    // The helper ignores SIGPIPE; the programs it starts get the default.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // POSIX_SPAWN_SETSIGDEF must be set, or the SIGPIPE default given above is ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    const std::string path = program.string();
    char* arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

Acknowledgement waitForAcknowledgement(pid_t started, const std::filesystem::path& marker,
                                       std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!present(marker)) {
            return Acknowledgement::acknowledged;
        }
        int status = 0;
        // WNOHANG keeps the loop polling; started must be our own child for waitpid to report it.
        if (::waitpid(started, &status, WNOHANG) == started) {
            // It may have acknowledged just before it exited.
            return present(marker) ? Acknowledgement::exited : Acknowledgement::acknowledged;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Acknowledgement::timedOut;
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

} // namespace loomia::updates
