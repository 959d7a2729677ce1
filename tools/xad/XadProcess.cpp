#include "tools/xad/XadProcess.h"

#include "engine/process/ChildProcess.h"
#include "engine/process/ReadUntilEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>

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
// Answers per run: the tools ask once; more questions mean something is off.
constexpr int maxAnswers = 4;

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

// Starts the tool with termination held back; nothing starts once a
// termination signal has arrived.
bool start(std::optional<ChildProcess>& started, const std::filesystem::path& tool,
           const std::vector<std::string>& arguments, const SpawnOptions& options) {
    TerminationHeld held;
    if (terminationRequested()) {
        return false;
    }
    started.emplace(tool, arguments, options);
    runningGroup = started->pid();
    return true;
}

int runWithoutTerminal(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const LineHandler& onLine, const LineHandler& onPartial) {
    std::optional<ChildProcess> started;
    if (!start(started, tool, arguments, SpawnOptions{})) {
        return 128 + receivedSignal;
    }
    ChildProcess& process = *started;
    PromptFilter filter(onLine, onPartial);
    readUntilEnd(process.output(), [&](std::string_view chunk) {
        filter.feed(chunk);
        return true;
    });
    filter.finish();
    process.closeOutput();
    const int status = process.reap();
    runningGroup = 0;
    return status;
}

} // namespace

bool PromptFilter::feed(std::string_view chunk) {
    std::string text;
    const bool asked = watch_.feed(chunk, text) > 0;
    pending_ += text;
    for (std::string_view line : questionLines) {
        for (auto at = pending_.find(line); at != std::string::npos; at = pending_.find(line)) {
            pending_.erase(at, line.size());
        }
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
    pending_ += watch_.finish();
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
    SpawnOptions options;
    options.onTerminal = true;
    std::optional<ChildProcess> started;
    if (!start(started, tool, arguments, options)) {
        return 128 + receivedSignal;
    }
    ChildProcess& session = *started;
    PromptFilter filter(onLine, onPartial);
    int answers = 0;
    // The read ends with EIO once the tool has closed its side of the terminal.
    readUntilEnd(session.output(), [&](std::string_view chunk) {
        if (filter.feed(chunk)) {
            if (++answers > maxAnswers) {
                return false; // the session's end kills the tool
            }
            session.answer(*password + "\n");
        }
        return true;
    });
    filter.finish();
    if (answers > maxAnswers) {
        session.kill();
        session.reap();
        runningGroup = 0;
        return 1;
    }
    session.closeOutput();
    const int status = session.reap();
    runningGroup = 0;
    return status;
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
