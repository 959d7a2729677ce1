/*
 * Unpacks a release archive by running bsdtar three times, each run started from the end of the
 * one before it. start lists the names, and namesListed checks and counts them. itemsListed sizes
 * the verbose listing against the limits and the free space before extracting. extractionLine
 * counts the extracted items against the first listing, and extracted checks the unpacked tree.
 * Every failure goes through fail, so only the first one is reported, and a single deadline covers
 * all three runs. The file also builds the bsdtar command lines that pack a release and print its
 * manifest.
 */
#include "updates/framework/ReleaseUnpacker.h"

#include "updates/framework/ReleaseManifest.h"

#include "tools/toolsupport/MemberPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace loomia::updates {

namespace {

// The command lines of the unpacking tool, all here.
QStringList listArguments(const QString& archive) {
    return {QStringLiteral("-t"), QStringLiteral("-f"), archive};
}

// "-rw-r--r--  0 0      0        1234 Dec 18 02:49 ./name": type, links,
// owner, group, size, date, name.
QStringList itemListArguments(const QString& archive) {
    // Each line's first field starts with the item's type character and its fifth field is the
    // size; releaseFootprint reads only these two.
    return {QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("--numeric-owner"),
            QStringLiteral("-f"), archive};
}

QStringList extractArguments(const QString& archive, const QString& target) {
    // No -P: bsdtar then refuses absolute names, ".." and writing through links.
    return {QStringLiteral("-x"),
            QStringLiteral("-v"),
            QStringLiteral("--no-same-owner"),
            QStringLiteral("--no-same-permissions"),
            QStringLiteral("--no-acls"),
            QStringLiteral("--no-xattrs"),
            QStringLiteral("--no-fflags"),
            QStringLiteral("-C"),
            target,
            QStringLiteral("-f"),
            archive};
}

} // namespace

QStringList releasePackArguments(const QString& folder, const QString& archive,
                                 const QString& manifestFolder) {
    // Owners are not recorded: the release belongs to whoever installs it.
    // The archive's suffix picks the compression.  An earlier update's
    // acknowledgement marks are no part of a release.
    QStringList arguments = {QStringLiteral("-c"),        QStringLiteral("-a"),
                             QStringLiteral("--uid"),     QStringLiteral("0"),
                             QStringLiteral("--gid"),     QStringLiteral("0"),
                             QStringLiteral("--exclude"), QStringLiteral("./.loomia-update-installed*")};
    const QString packedManifest = QStringLiteral("./") + QLatin1String(ReleaseManifest::relativePath);
    if (!manifestFolder.isEmpty()) {
        // The given manifest takes the place of the folder's own (the
        // folder's names all start with "./", the manifest's does not).
        arguments << QStringLiteral("--exclude") << packedManifest << QStringLiteral("-s")
                  << QStringLiteral(",^release\\.json$,") + packedManifest + QLatin1Char(',');
    }
    arguments << QStringLiteral("-f") << archive << QStringLiteral("-C") << folder << QStringLiteral(".");
    // A -C applies to the names after it, so the folder's items are read relative to `folder` and
    // release.json is then read from `manifestFolder`.
    if (!manifestFolder.isEmpty()) {
        arguments << QStringLiteral("-C") << manifestFolder << QStringLiteral("release.json");
    }
    return arguments;
}

// -O writes the member to standard output instead of the disk; the member is named with the "./"
// that packing from "." gives every item.
QStringList releaseManifestArguments(const QString& archive) {
    return {QStringLiteral("-x"), QStringLiteral("-O"), QStringLiteral("-f"), archive,
            QStringLiteral("./") + QLatin1String(ReleaseManifest::relativePath)};
}

namespace {

// True when root's components are a prefix of path's components: for root /a/b, the paths /a/b and
// /a/b/c pass, while /a/bc fails because whole components are compared, and a path shorter than
// root fails.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    const auto mismatch = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return mismatch.first == root.end();
}

} // namespace

// For example, Tools/git/git under the resource folder pointing at /usr/bin/git passes. A target
// such as /usr/bin/../bin/git differs from its normal form and fails, /usr/bin/ has an empty file
// name, and /usr/bin/sub/git has a parent outside the list.
bool isSystemToolLink(const std::filesystem::path& relative, const std::filesystem::path& target) {
    // share/loomia/Resources/Tools/<folder>/<tool>, nothing deeper or elsewhere.
    static const std::vector<std::filesystem::path> place = {"share", "loomia", "Resources", "Tools"};
    const std::vector<std::filesystem::path> pieces(relative.begin(), relative.end());
    if (pieces.size() != place.size() + 2 || !std::equal(place.begin(), place.end(), pieces.begin()) ||
        pieces[place.size()] == ".." || pieces[place.size()] == ".") {
        return false;
    }
    // A program directly in a system program folder, named without detours.
    static const std::vector<std::filesystem::path> programFolders = {"/usr/bin", "/bin", "/usr/local/bin"};
    const std::filesystem::path name = target.filename();
    return target.is_absolute() && target == target.lexically_normal() && !name.empty() && name != "." &&
           name != ".." &&
           std::find(programFolders.begin(), programFolders.end(), target.parent_path()) !=
               programFolders.end();
}

// The walk starts from the canonical root so that resolved link targets can be compared with it. A
// root that cannot be resolved, or a walk that fails, yields "." so that the caller gets a
// non-empty result and refuses the tree.
QString findEscapingItem(const QString& rootText) {
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(rootText.toStdString(), error);
    if (error) {
        return QStringLiteral(".");
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const QString relative = QString::fromStdString(path.lexically_relative(root).string());
        // symlink_status classifies the link itself rather than what it points to, so a link to a
        // device is caught as a link and its target is checked.
        const auto status = std::filesystem::symlink_status(path, error);
        if (error) {
            return relative;
        }
        if (std::filesystem::is_symlink(status)) {
            const std::filesystem::path target = std::filesystem::read_symlink(path, error);
            if (error) {
                return relative;
            }
            if (target.is_absolute()) {
                if (!isSystemToolLink(path.lexically_relative(root), target)) {
                    return relative;
                }
                continue;
            }
            // Resolves the links on the way (a link to "." followed by ".."
            // must not pass as staying inside).
            const auto resolved = std::filesystem::weakly_canonical(path.parent_path() / target, error);
            if (error || !isInside(resolved, root)) {
                return relative;
            }
        } else if (!std::filesystem::is_directory(status) && !std::filesystem::is_regular_file(status)) {
            return relative;
        }
    }
    // An error left after the loop means the walk stopped partway, so the tree is not taken as
    // checked.
    return error ? QStringLiteral(".") : QString();
}

// Each line has its runs of spaces collapsed before it is split into fields. rounded rounds sizes
// up to whole blocks: with 4096-byte blocks, a 1234-byte file takes 4096 and an empty file takes
// 0, though it still needs an inode. A block size of 0 (statvfs failed) counts exact bytes.
ReleaseFootprint releaseFootprint(const QList<QByteArray>& items, qint64 blockSize) {
    ReleaseFootprint footprint;
    const auto rounded = [blockSize](qint64 bytes) {
        return blockSize > 0 ? (bytes + blockSize - 1) / blockSize * blockSize : bytes;
    };
    for (const QByteArray& item : items) {
        const QList<QByteArray> fields = item.simplified().split(' ');
        // At least six fields are needed to reach the size at index 4; a name containing spaces
        // only adds fields after it.
        if (fields.size() < 6 || fields[0].isEmpty()) {
            footprint.problem = QStringLiteral("the archive's listing cannot be read");
            return footprint;
        }
        ++footprint.items;
        switch (fields[0].front()) {
        case '-': {
            bool number = false;
            const qint64 size = fields[4].toLongLong(&number);
            if (!number || size < 0) {
                footprint.problem = QStringLiteral("the archive's listing cannot be read");
                return footprint;
            }
            footprint.bytes += size;
            footprint.space += rounded(size);
            ++footprint.inodes;
            break;
        }
        // A folder is counted as one byte, which rounds to one block.
        case 'd':
            footprint.space += rounded(1);
            ++footprint.inodes;
            break;
        case 'l':
            ++footprint.inodes;
            break;
        // Lines of type 'h' (hard links) add neither space nor an inode, because they share those
        // of an item already counted.
        case 'h':
            break;
        default:
            footprint.problem = QStringLiteral("the archive holds a special file");
            return footprint;
        }
    }
    return footprint;
}

// The deadline is single-shot and starts only in start(). When it fires, it kills whichever tool
// is running and reports a refusal.
ReleaseUnpacker::ReleaseUnpacker(QString tool, QString archive, QString target, UnpackLimits limits,
                                 QObject* parent)
    : QObject(parent), tool_(std::move(tool)), archive_(std::move(archive)), target_(std::move(target)),
      limits_(limits) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(limits.timeout);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (process_) {
            process_->kill();
        }
        fail(UnpackOutcome::refused, QStringLiteral("unpacking took too long"));
    });
}

ReleaseUnpacker::~ReleaseUnpacker() = default;

// The previous ToolRun is released with deleteLater because run is called from that run's own
// finished handler, and deleting the sender there would destroy it during its signal. process_ is
// a QPointer, so it reads null once a run is gone. lines_ is cleared so that each run collects
// only its own output.
ToolRun* ReleaseUnpacker::run(const QStringList& arguments, bool withErrors, bool refuseSpecialFiles) {
    if (process_) {
        process_->deleteLater();
    }
    lines_.clear();
    auto* process = new ToolRun(tool_, arguments, {withErrors, refuseSpecialFiles}, this);
    process_ = process;
    return process;
}

void ReleaseUnpacker::start() {
    deadline_.start();
    ToolRun* process = run(listArguments(archive_), false);
    connect(process, &ToolRun::line, this, [this](const QByteArray& text) { lines_.append(text); });
    connect(process, &ToolRun::finished, this, &ReleaseUnpacker::namesListed);
    process->start();
}

// Setting finished_ turns any later fail into a no-op, so the finished report of the killed tool
// and a late deadline are dropped.
void ReleaseUnpacker::stop() {
    finished_ = true;
    deadline_.stop();
    if (process_) {
        process_->kill();
    }
}

// Each non-empty name must be accepted by tools::memberPathPieces with "/" as the separator;
// entries_ counts the names that pass. An empty archive is refused, and so is one with more names
// than maxEntries.
void ReleaseUnpacker::namesListed(int status) {
    if (status != 0) {
        fail(UnpackOutcome::refused, QStringLiteral("the archive cannot be read"));
        return;
    }
    for (const QByteArray& name : std::as_const(lines_)) {
        if (name.isEmpty()) {
            continue;
        }
        if (!tools::memberPathPieces(std::string_view(name.constData(), name.size()), "/")) {
            fail(UnpackOutcome::refused,
                 QStringLiteral("the archive names a path outside its folder: ") + QString::fromUtf8(name));
            return;
        }
        ++entries_;
    }
    if (entries_ == 0) {
        fail(UnpackOutcome::refused, QStringLiteral("the archive is empty"));
        return;
    }
    if (entries_ > limits_.maxEntries) {
        fail(UnpackOutcome::refused,
             QStringLiteral("the archive holds %1 items, more than a release may (%2)")
                 .arg(entries_)
                 .arg(limits_.maxEntries));
        return;
    }
    ToolRun* process = run(itemListArguments(archive_), false);
    // Empty lines are skipped so that the line count can be compared with entries_.
    connect(process, &ToolRun::line, this, [this](const QByteArray& text) {
        if (!text.isEmpty()) {
            lines_.append(text);
        }
    });
    connect(process, &ToolRun::finished, this, &ReleaseUnpacker::itemsListed);
    process->start();
}

// Both listings describe the same archive, so a line count that differs from entries_ is refused.
// The space is measured on the target's parent folder; when statvfs fails, the space check is
// skipped.
void ReleaseUnpacker::itemsListed(int status) {
    if (status != 0 || lines_.size() != entries_) {
        fail(UnpackOutcome::refused, QStringLiteral("the archive cannot be read"));
        return;
    }
    const QString folder = QFileInfo(target_).absolutePath();
    struct statvfs space {};
    const bool measured = ::statvfs(QFile::encodeName(folder).constData(), &space) == 0;
    const ReleaseFootprint footprint = releaseFootprint(lines_, measured ? qint64(space.f_frsize) : 0);
    lines_.clear();
    if (!footprint.problem.isEmpty()) {
        fail(UnpackOutcome::refused, footprint.problem);
        return;
    }
    if (footprint.bytes > limits_.maxBytes) {
        fail(UnpackOutcome::refused,
             QStringLiteral("the release unpacks to %1 bytes, more than a release may (%2)")
                 .arg(footprint.bytes)
                 .arg(limits_.maxBytes));
        return;
    }
    // f_bavail counts the blocks available to unprivileged users. For example, 1000 such blocks of
    // 4096 bytes leave 4,096,000 bytes of room. The inode check is made only when the file system
    // reports an inode count (f_files above zero).
    if (measured && (footprint.space > qint64(space.f_bavail) * qint64(space.f_frsize) ||
                     (space.f_files > 0 && footprint.inodes > qint64(space.f_favail)))) {
        fail(UnpackOutcome::noSpace, QStringLiteral("%1 has no room for the release (%2 bytes, %3 items)")
                                         .arg(folder)
                                         .arg(footprint.space)
                                         .arg(footprint.inodes));
        return;
    }
    // mkdir creates a single level and fails when the target already exists, so the parent folder
    // must exist and the target must not.
    if (!QDir().mkdir(target_)) {
        fail(UnpackOutcome::refused, QStringLiteral("cannot create ") + target_);
        return;
    }
    // "x name" lines arrive on standard error, one per item.
    ToolRun* process = run(extractArguments(archive_, target_), true, true);
    connect(process, &ToolRun::line, this, &ReleaseUnpacker::extractionLine);
    connect(process, &ToolRun::finished, this, &ReleaseUnpacker::extracted);
    process->start();
}

// Lines other than plain "x name" are kept, up to 20 of them, before the count below so that
// bsdtar's own complaints are kept too. Each "x " line counts as one item: 50 of 200 items gives a
// progress of 0.25.
void ReleaseUnpacker::extractionLine(const QByteArray& text) {
    // "x name", or "x name: what went wrong" and bsdtar's own complaints:
    // those are kept, to tell a full disk from a damaged archive.
    const qsizetype problem = text.indexOf(": ");
    if ((problem >= 0 || !text.startsWith("x ")) && lines_.size() < 20) {
        lines_.append(text);
    }
    if (!text.startsWith("x ")) {
        return;
    }
    // Extracting more items than the name listing counted is stopped at once; the killed tool's
    // later finished report is dropped by fail.
    if (++done_ > entries_) {
        process_->kill();
        fail(UnpackOutcome::refused, QStringLiteral("the archive holds more than its listing showed"));
        return;
    }
    Q_EMIT progress(static_cast<double>(done_) / static_cast<double>(entries_));
}

// The kept complaint lines are searched for the C library's texts for ENOSPC and EDQUOT to tell a
// full file system or quota from a damaged archive. Any other failure reports the first kept line.
// After a successful run, the unpacked tree is checked before `unpacked` is reported.
void ReleaseUnpacker::extracted(int status) {
    if (status != 0) {
        const bool full = std::any_of(lines_.begin(), lines_.end(), [](const QByteArray& text) {
            return text.contains(std::strerror(ENOSPC)) || text.contains(std::strerror(EDQUOT));
        });
        if (full) {
            fail(UnpackOutcome::noSpace, QStringLiteral("the file system ran full while unpacking"));
        } else {
            fail(UnpackOutcome::refused,
                 QStringLiteral("the archive cannot be unpacked: ") + QString::fromUtf8(lines_.value(0)));
        }
        return;
    }
    const QString escaping = findEscapingItem(target_);
    if (!escaping.isEmpty()) {
        fail(UnpackOutcome::refused, QStringLiteral("the archive holds an unsafe item: ") + escaping);
        return;
    }
    finished_ = true;
    deadline_.stop();
    Q_EMIT progress(1.0);
    Q_EMIT finished(UnpackOutcome::unpacked, {});
}

// Only the first outcome is reported; finished_ blocks later reports, such as the deadline firing
// after an extraction has already failed.
void ReleaseUnpacker::fail(UnpackOutcome outcome, const QString& message) {
    if (finished_) {
        return;
    }
    finished_ = true;
    deadline_.stop();
    Q_EMIT finished(outcome, message);
}

} // namespace loomia::updates
