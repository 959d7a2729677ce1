#include "updates/framework/helper/Guardian.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace loomia::updates {

namespace {

// Messages from the helper to its guardian: one letter, "S" followed by a
// process id.
constexpr char finishedMessage = 'D';
constexpr char startedMessage = 'S';

volatile std::sig_atomic_t sessionEnding = 0;

void noteEnding(int) {
    sessionEnding = 1;
}

// The release the helper started, held through a process descriptor so the
// guardian never signals a process that took over its id.
class StartedRelease {
public:
    void set(pid_t pid) {
        descriptor_ = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        pid_ = pid;
    }
    void end() const {
        if (descriptor_ && ::syscall(SYS_pidfd_send_signal, descriptor_.get(), SIGKILL, nullptr, 0) == 0) {
            // It ran until now, so its process group (its own session) is still its own.
            ::kill(-pid_, SIGKILL);
        }
    }

private:
    pid_t pid_ = -1;
    FileDescriptor descriptor_;
};

bool readAll(int descriptor, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t read = ::read(descriptor, bytes, size);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read <= 0) {
            return false;
        }
        bytes += read;
        size -= static_cast<std::size_t>(read);
    }
    return true;
}

[[noreturn]] void guard(const HelperArguments& arguments, int messages) {
    ::setsid();
    // The tests' "end the helper here" is for the helper alone.
    ::unsetenv("LOOMIA_UPDATE_HELPER_KILLED_AT");
    struct sigaction action {};
    action.sa_handler = noteEnding;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
    StartedRelease started;
    for (;;) {
        char message = 0;
        if (!readAll(messages, &message, 1)) {
            break; // the helper ended without saying it finished
        }
        if (message == finishedMessage) {
            ::_exit(0);
        }
        pid_t pid = 0;
        if (message == startedMessage && readAll(messages, &pid, sizeof pid)) {
            started.set(pid);
        }
    }
    recoverAfterHelperEnded(
        arguments, [&started] { started.end(); }, sessionEnding == 0);
    ::_exit(0);
}

void send(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return; // the guardian is gone; the helper carries on without it
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

std::optional<Guardian> Guardian::start(const HelperArguments& arguments) {
    int ends[2];
    // Close-on-exec: no program the helper starts may keep the helper's end
    // open, or the guardian would never see the helper end.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    // The helper must not die of a write to a guardian that is gone.
    std::signal(SIGPIPE, SIG_IGN);
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        writing.reset();
        guard(arguments, reading.get());
    }
    return Guardian(std::move(writing));
}

Guardian::~Guardian() {
    if (pipe_) {
        send(pipe_.get(), &finishedMessage, 1);
    }
}

void Guardian::started(pid_t release) {
    char message[1 + sizeof release];
    message[0] = startedMessage;
    std::memcpy(message + 1, &release, sizeof release);
    send(pipe_.get(), message, sizeof message);
}

} // namespace loomia::updates
