/*
 * Runs two tools joined by a pipe. The constructor makes three pipes and points the fed tool's
 * standard input at the data pipe and its output at the message pipe. start() launches the feeder
 * writing into the data pipe, with its standard error on a pipe of its own, and then closes this
 * object's writing ends. A thread drains the feeder's messages into feederText_ while it runs, and
 * feederMessages() or the destructor joins that thread. reportProgress() compares the bytes the
 * feeder has read, from /proc, with the input's size, and combinedStatus() merges both exit
 * statuses.
 */
#include "engine/process/FeedPipes.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace loomia {

namespace {

// The bytes a process has read so far (all its threads, any file), from
// /proc/<pid>/io; none when the kernel does not say.
std::optional<std::uint64_t> bytesReadBy(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    // The file holds "key: value" pairs; reading stops at the first one that fails to parse, and a
    // file that cannot be opened gives nullopt at once.
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace

FeedPipes::FeedPipes(SpawnOptions& fed, bool discardOutput) {
    std::tie(dataRead_, dataWrite_) = makePipe();
    std::tie(messagesRead_, messagesWrite_) = makePipe();
    std::tie(feederMessagesRead_, feederMessagesWrite_) = makePipe();
    // A larger pipe means fewer switches between decoder and reader.
    ::fcntl(dataWrite_.get(), F_SETPIPE_SZ, 1 << 20);
    fed.inputFrom = dataRead_.get();
    fed.outputInto = discardOutput ? -1 : messagesWrite_.get();
    fed.errorInto = messagesWrite_.get();
}

ChildProcess& FeedPipes::start(RunningTool& running, const RunOptions::Feeder& feeder,
                               const SpawnOptions& fed) {
    SpawnOptions options;
    options.environment = fed.environment;
    options.folder = fed.folder;
    options.refuseSpecialFiles = fed.refuseSpecialFiles;
    options.confinedTo = fed.confinedTo;
    options.outputInto = dataWrite_.get();
    options.errorInto = feederMessagesWrite_.get();
    std::error_code error;
    inputSize_ = std::filesystem::file_size(feeder.input, error);
    feeder_ = &running.startFeeder(feeder.tool, feeder.arguments, options);
    // Closing our copies is what lets the pipes end: the fed tool sees the end of the data only
    // when every writer of the data pipe is closed, and the collector's read returns 0 only once
    // the feeder, the last writer left, exits.
    dataRead_.reset();
    dataWrite_.reset();
    messagesWrite_.reset();
    feederMessagesWrite_.reset();
    // The thread writes feederText_ without a lock, so it is read only after join().
    collector_ = std::thread([this] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(feederMessagesRead_.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            feederText_.append(buffer, static_cast<std::size_t>(n));
        }
    });
    return *feeder_;
}

FeedPipes::~FeedPipes() {
    // The feeder has been stopped by now, so its pipe has ended.
    if (collector_.joinable()) {
        collector_.join();
    }
}

// Joining first makes sure the thread has stopped appending before the text is moved out.
std::string FeedPipes::feederMessages() {
    if (collector_.joinable()) {
        collector_.join();
    }
    return std::move(feederText_);
}

void FeedPipes::reportProgress(ArchiveEngine& engine) {
    if (feeder_ == nullptr || inputSize_ == 0) {
        return;
    }
    const std::optional<std::uint64_t> read = bytesReadBy(feeder_->pid());
    if (!read) {
        return;
    }
    // Example: 300 bytes read of a 1000-byte input gives 0.3 and percent 30. A count past the size
    // is held at 0.99, and only a change of whole percent reaches the engine.
    const double fraction = std::min(static_cast<double>(*read) / static_cast<double>(inputSize_), 0.99);
    const int percent = static_cast<int>(fraction * 100);
    if (percent != shownPercent_) {
        shownPercent_ = percent;
        engine.progress(fraction);
    }
}

int FeedPipes::combinedStatus(int fedStatus, int feederStatus) {
    // reap() gives the signal number for a tool that a signal ended.
    if (feederStatus != 0 && (feederStatus != SIGPIPE || fedStatus == 0)) {
        return feederStatus;
    }
    return fedStatus;
}

} // namespace loomia
