/*
 * Turns quit signals and the application's Quit event into one quitRequested. The handler only
 * writes one byte to a nonblocking socket pair. A QSocketNotifier on the read end wakes the event
 * loop, and readSignals drains the socket and emits once. The destructor restores the default
 * actions before closing both ends.
 */
#include "app/QuitRequests.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loomia {

namespace {

constexpr std::array quitSignals{SIGTERM, SIGINT, SIGHUP};

// The handler's end of the pair; only async-signal-safe calls touch it.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onQuitSignal(int signal) {
    // write may change errno, and the interrupted code may still be reading it.
    const int saved = errno;
    const auto byte = static_cast<char>(signal);
    // A full socket already holds a request; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

QuitRequests::QuitRequests() {
    std::array<int, 2> ends{};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends.data()) != 0) {
        throw std::runtime_error("no socket pair for quit signals");
    }
    readEnd_ = ends[0];
    writeEnd = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitRequests::readSignals);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, slow system calls interrupted by a signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    QCoreApplication::instance()->installEventFilter(this);
}

QuitRequests::~QuitRequests() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : quitSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    notifier_.reset();
    ::close(writeEnd);
    writeEnd = -1;
    ::close(readEnd_);
}

void QuitRequests::readSignals() {
    std::array<char, 64> bytes{};
    // The socket is nonblocking, so the loop ends once it is empty. Several signals waiting at
    // once lead to a single emission.
    while (::read(readEnd_, bytes.data(), bytes.size()) > 0) {
    }
    Q_EMIT quitRequested();
}

bool QuitRequests::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        Q_EMIT quitRequested();
        // Returning true stops Qt from handling the Quit event itself.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace loomia
