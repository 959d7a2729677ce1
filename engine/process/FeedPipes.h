#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/process/ChildProcess.h"
#include "engine/process/FileDescriptor.h"
#include "engine/process/RunningTool.h"

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace loomia {

// Two tools joined by a pipe (a decoder feeding the system TAR): the data
// pipe between them, the fed tool's message pipe, and the feeder's messages,
// collected on a thread of their own while it runs.  They are kept apart
// because both tools write at once: the system TAR ends an entry's line only
// after its data, so a decoder's message would land inside it.  No copy of
// the data is ever stored.
class FeedPipes {
public:
    // Points the fed tool's standard input at the data pipe and its output
    // (standard error only when discardOutput) at the message pipe.
    FeedPipes(SpawnOptions& fed, bool discardOutput);
    FeedPipes(const FeedPipes&) = delete;
    FeedPipes& operator=(const FeedPipes&) = delete;
    ~FeedPipes();

    // Starts the feeder once the fed tool runs, in the fed tool's folder and
    // environment, then lets go of the pipes' writing ends, so the message
    // pipe ends when both tools have.
    ChildProcess& start(RunningTool& running, const RunOptions::Feeder& feeder, const SpawnOptions& fed);

    int messages() const { return messagesRead_.get(); }
    void closeMessages() { messagesRead_.reset(); }
    // Everything the feeder wrote to standard error; waits for its end.
    std::string feederMessages();

    // Reports how much of its input the feeder has read, when that moved by
    // a whole percent (at most 0.99: the end is the runner's to report).
    void reportProgress(ArchiveEngine& engine);

    // The run's status: a feeder's own failure first (a damaged stream makes
    // the fed tool fail too, as a consequence), then the fed tool's; a
    // feeder that lost its reader (broken pipe) counts only on its own.
    static int combinedStatus(int fedStatus, int feederStatus);

private:
    FileDescriptor dataRead_;
    FileDescriptor dataWrite_;
    FileDescriptor messagesRead_;
    FileDescriptor messagesWrite_;
    FileDescriptor feederMessagesRead_;
    FileDescriptor feederMessagesWrite_;
    std::string feederText_;
    std::thread collector_;
    ChildProcess* feeder_ = nullptr;
    std::uint64_t inputSize_ = 0;
    int shownPercent_ = -1;
};

} // namespace loomia
