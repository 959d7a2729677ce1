/*
 * Finds processes on Linux by reading /proc. It scans the numeric directory names, skipping this
 * process, and matches each process on its command line, its parent or the path of its executable.
 */
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace loomia::test {

namespace {

QByteArray readProc(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    // A process that has already gone, or a file that can't be read, gives empty bytes, which
    // match nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<qint64> allProcesses() {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && pid != QCoreApplication::applicationPid()) {
            found.append(pid);
        }
    }
    return found;
}

qint64 parentOf(qint64 pid) {
    // "pid (name) state ppid …": the name may hold spaces, so count from its end.
    const QByteArray stat = readProc(pid, "stat");
    // Skipping the last ')' and the space after it leaves "state ppid ...", so field 1 is the
    // parent. An unreadable stat leaves a single empty field, and the result is 0.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

} // namespace

QList<qint64> processesWith(const QByteArray& text) {
    QList<qint64> found;
    for (const qint64 pid : allProcesses()) {
        if (readProc(pid, "cmdline").contains(text)) {
            found.append(pid);
        }
    }
    return found;
}

qint64 updateHelperWorkingIn(const QString& folder) {
    // The length 10 keeps the NUL byte after "--staging". Since /proc cmdline separates arguments
    // with NUL, the folder must begin the very next argument.
    const QList<qint64> helpers =
        processesWith(QByteArray("--staging", 10) + QFile::encodeName(folder) + "/.loomia-update-");
    // The helper and its forked guardian both match, and the one that is the parent of another
    // match is returned. A lone match gives 0.
    for (const qint64 helper : helpers) {
        for (const qint64 other : helpers) {
            if (parentOf(other) == helper) {
                return helper;
            }
        }
    }
    return 0;
}

QList<qint64> programsRunningBelow(const QString& folder) {
    QList<qint64> found;
    // The trailing slash keeps folder "/a" from matching programs under "/ab".
    const QString below = QDir(folder).canonicalPath() + QLatin1Char('/');
    for (const qint64 pid : allProcesses()) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).startsWith(below)) {
            found.append(pid);
        }
    }
    return found;
}

} // namespace loomia::test
