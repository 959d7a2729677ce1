#pragma once

#include "engine/process/ChildProcess.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>

#include <memory>
#include <optional>

namespace loomia::updates {

// One run of a command-line tool for the updater, driven by the main
// thread's event loop.  The tool runs as the engine runs its tools
// (ChildProcess): in a session of its own, killed with everything it started
// when the run goes, and killed by the kernel when Loomia ends in any way,
// SIGKILL included, so no tool outlives Loomia to work on in a staging
// folder.  Its output arrives line by line.
class ToolRun : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Standard error too (merged), or standard output alone (standard
        // error goes to /dev/null).
        bool withErrors = true;
        // The kernel refuses the tool every device node, pipe or socket it
        // tries to create (see SpawnOptions::refuseSpecialFiles).
        bool refuseSpecialFiles = false;
    };

    // `tool`: an absolute path, or a name looked up on the PATH.
    ToolRun(const QString& tool, const QStringList& arguments, Options options, QObject* parent = nullptr);
    ~ToolRun() override;

    // Starts the tool; `finished` follows (from the event loop when it
    // cannot start).
    void start();
    // Kills the tool and everything it started; `finished` does not follow.
    void kill();

    QString tool() const { return tool_; }

Q_SIGNALS:
    // A line of output, without its line end.
    void line(const QByteArray& text);
    // The tool ended: 0 when it succeeded; anything else (its exit status
    // or the signal that ended it, -1 when it could not start) is a failure.
    void finished(int status);

private:
    void readAvailable();

    QString tool_;
    std::vector<std::string> arguments_;
    Options options_;
    std::unique_ptr<ChildProcess> process_;
    // The reading end of the output (the process's own pipe, or one of ours
    // for standard output alone).
    FileDescriptor ownOutput_;
    int output_ = -1;
    QPointer<QSocketNotifier> notifier_;
    QByteArray pending_;
};

} // namespace loomia::updates
