/*
 * Starts a private Xvfb when constructed and learns its display number through a pipe named by
 * -displayfd; the destructor stops it. A failed pipe or spawn leaves pid_ at -1, and a number that
 * never arrives leaves display_ empty, which callers take as no server.
 */
#include "support/PrivateXServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <vector>

extern char** environ;

namespace loomia::test {

namespace {

constexpr auto startTimeout = std::chrono::seconds(30);

} // namespace

PrivateXServer::PrivateXServer() {
    std::array<int, 2> ready{};
    if (::pipe(ready.data()) != 0) {
        return;
    }
    // Xvfb picks a free display itself and names it on this pipe once it
    // accepts connections.
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args{"Xvfb", "-displayfd",  fd,          "-screen",
                                  "0",    "1280x800x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb's messages on stderr are discarded.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        pid_ = -1;
        ::close(ready[0]);
        return;
    }
    // Reads one byte at a time until a newline, end of file or an error. Each poll waits at most
    // 100 ms, so the 30-second deadline is checked often. For example, "99\n" gives ":99".
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{.fd = ready[0], .events = POLLIN, .revents = 0};
        if (::poll(&wait, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        // The parent closed its write end, so an Xvfb that dies makes read() return end of file
        // here.
        if (::read(ready[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number.push_back(c);
    }
    ::close(ready[0]);
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

PrivateXServer::~PrivateXServer() {
    // Only a spawned server is stopped, and waitpid reaps it so no zombie remains.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

} // namespace loomia::test
