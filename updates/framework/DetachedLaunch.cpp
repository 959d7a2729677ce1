/*
 * Starts a program detached by forking twice. The first child opens a new session, forks again and
 * exits at once, so the parent's waitpid returns promptly and the grandchild is no child of ours.
 * A close-on-exec pipe carries errno back from a failed exec. A successful exec closes the last
 * write end, so the parent reads end-of-file.
 */
#include "updates/framework/DetachedLaunch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace loomia::updates {

namespace {

// In the second child: only calls that are safe after fork() in a program
// with threads.  Reports a failed exec as errno on `report`.
[[noreturn]] void becomeProgram(const char* program, char* const* argv, int keptDescriptor, int report) {
    // Out of the way of descriptor 3 before it is taken.
    const int reportCopy = ::fcntl(report, F_DUPFD_CLOEXEC, 10);
    // Both copies land at 10 or above with close-on-exec, so the dup2 calls onto descriptors 0 and
    // 3 cannot overwrite them. Descriptors made by dup2 lose close-on-exec, so only those two
    // survive the exec.
    const int keptCopy = keptDescriptor >= 0 ? ::fcntl(keptDescriptor, F_DUPFD_CLOEXEC, 10) : -1;
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (reportCopy >= 0 && input >= 0 && ::dup2(input, STDIN_FILENO) >= 0 &&
        (keptCopy < 0 || ::dup2(keptCopy, handedOverDescriptor) >= 0)) {
        ::execve(program, argv, environ);
    }
    // Reached when a setup step failed or execve returned.
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportCopy, &error, sizeof error);
    ::_exit(127);
}

} // namespace

bool launchDetached(const std::string& program, const std::vector<std::string>& arguments, int keptDescriptor,
                    std::string& message) {
    // argv points into words, which must stay alive until the fork has copied them.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        message = std::string("cannot start ") + program + ": " + std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    // errno is saved at once, before later calls can change it.
    const int forkError = errno;
    if (child == 0) {
        ::close(report[0]);
        // A second fork: the program is nobody's child but init's.
        ::setsid();
        const pid_t grandchild = ::fork();
        // The first child exits 0 when the grandchild exists and 1 when the second fork failed.
        if (grandchild != 0) {
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        becomeProgram(program.c_str(), argv.data(), keptDescriptor, report[1]);
    }
    ::close(report[1]);
    int status = -1;
    if (child > 0) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int error = 0;
    ssize_t read = -1;
    // The read returns only after the grandchild has exec'd or exited, since only then are all
    // write ends closed.
    do {
        read = ::read(report[0], &error, sizeof error);
    } while (read < 0 && errno == EINTR);
    ::close(report[0]);
    // Bytes on the pipe give the exec's errno. A failed first fork gives its own errno, and any
    // other failure gives ECHILD, e.g. a failed second fork, which exits 1.
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || read > 0) {
        message = std::string("cannot start ") + program + ": " +
                  std::strerror(read > 0 ? error : (child < 0 ? forkError : ECHILD));
        return false;
    }
    return true;
}

} // namespace loomia::updates
