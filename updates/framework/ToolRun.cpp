/*
 * Runs one tool through ChildProcess, watches its output descriptor with a QSocketNotifier, cuts
 * what it reads into lines and, at the end of the output, reaps the tool and reports its status.
 * Handlers of `line` may call kill, so readAvailable checks process_ after every emit before
 * touching the tool again. Once kill or the destructor has dropped the notifier, process and pipe,
 * no `finished` follows.
 */
#include "updates/framework/ToolRun.h"

#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace loomia::updates {

// The tool is resolved once, here: an absolute path stays as given, anything else is looked up on
// the PATH, and a name not found leaves tool_ empty, which start turns into an ENOENT failure.
ToolRun::ToolRun(const QString& tool, const QStringList& arguments, Options options, QObject* parent)
    : QObject(parent), tool_(tool.startsWith(QLatin1Char('/')) ? tool : QStandardPaths::findExecutable(tool)),
      options_(options) {
    for (const QString& argument : arguments) {
        arguments_.push_back(QFile::encodeName(argument).toStdString());
    }
}

ToolRun::~ToolRun() {
    kill();
}

void ToolRun::start() {
    SpawnOptions spawn;
    // Without a UTF-8 locale bsdtar skips names it cannot convert.
    spawn.environment = {"LC_ALL=C.UTF-8"};
    spawn.refuseSpecialFiles = options_.refuseSpecialFiles;
    FileDescriptor writing;
    if (!options_.withErrors) {
        // Standard output alone: the tool writes into a pipe of ours, and errorInto -1 keeps
        // standard error out of it.
        auto [readEnd, writeEnd] = makePipe();
        ownOutput_ = std::move(readEnd);
        writing = std::move(writeEnd);
        spawn.outputInto = writing.get();
        spawn.errorInto = -1;
    }
    try {
        if (tool_.isEmpty()) {
            throw std::system_error(ENOENT, std::generic_category());
        }
        process_ = std::make_unique<ChildProcess>(QFile::encodeName(tool_).toStdString(), arguments_, spawn);
    } catch (const std::system_error&) {
        // Queued, so `finished(-1)` arrives from the event loop after start has returned, never
        // inside the caller's call.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT finished(-1); }, Qt::QueuedConnection);
        return;
    }
    writing.reset(); // only the tool writes there now, so its end is the pipe's end
    output_ = options_.withErrors ? process_->output() : ownOutput_.get();
    notifier_ = new QSocketNotifier(output_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ToolRun::readAvailable);
}

void ToolRun::kill() {
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
    }
    // Its destructor kills the group and reaps it.
    process_.reset();
    ownOutput_.reset();
}

void ToolRun::readAvailable() {
    char buffer[65536];
    const ssize_t read = ::read(output_, buffer, sizeof buffer);
    // Nothing to read yet; the notifier fires again when there is.
    if (read < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (read > 0) {
        pending_.append(buffer, read);
        qsizetype end = 0;
        // For example, pending "ab\ncd" emits "ab" and keeps "cd" until its line end or the end of
        // the output.
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray text = pending_.left(end);
            pending_.remove(0, end + 1);
            Q_EMIT line(text);
            if (!process_) {
                return; // killed by whoever heard the line
            }
        }
        return;
    }
    // The end of the output: the tool has ended or is ending.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    if (!pending_.isEmpty()) {
        // The last piece, without a line end, still goes out as a line.
        Q_EMIT line(std::exchange(pending_, {}));
        if (!process_) {
            return;
        }
    }
    const int status = process_->reap();
    process_.reset();
    ownOutput_.reset();
    Q_EMIT finished(status);
}

} // namespace loomia::updates
