#pragma once

#include "updates/framework/ToolRun.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>

namespace loomia::updates {

// What an unpacking came to.
enum class UnpackOutcome {
    unpacked,
    // The archive cannot be read, holds something a release must not
    // hold, or is larger than a release may be.
    refused,
    // The file system of the staging folder has no room for it.
    noSpace,
};

// Bounds of one unpacking.
struct UnpackLimits {
    // The bytes of all files together, and the number of items.
    qint64 maxBytes = qint64(2) << 30;
    qint64 maxEntries = 100000;
    // Listing and unpacking together.
    std::chrono::milliseconds timeout{std::chrono::minutes(10)};
};

// Unpacks a release archive (tar.xz, any format bsdtar reads) into a new
// folder, and only there: the listing is checked first (no absolute names,
// no "..", nothing but plain names, only folders, files and links, within
// the limits, and room for it on the file system), bsdtar then runs with its
// safety defaults, without restoring owners, permission bits beyond the
// umask, ACLs, extended attributes or file flags, and unable to create a
// device, pipe or socket; the result is checked again: only folders, files
// and symbolic links whose targets stay inside.  The tool runs as a
// ToolRun: it ends with this object, and with Loomia.
class ReleaseUnpacker : public QObject {
    Q_OBJECT
public:
    // `tool`: the bsdtar program.  `target` must not exist yet; its parent
    // is the file system the space is measured on.
    ReleaseUnpacker(QString tool, QString archive, QString target, UnpackLimits limits,
                    QObject* parent = nullptr);
    ~ReleaseUnpacker() override;

    void start();
    // Ends the tool at once (what it unpacked stays); nothing follows.
    void stop();

Q_SIGNALS:
    void progress(double fraction);
    // `message` says what was wrong unless the outcome is `unpacked`.
    void finished(loomia::updates::UnpackOutcome outcome, const QString& message);

private:
    void namesListed(int status);
    void itemsListed(int status);
    void extracted(int status);
    void extractionLine(const QByteArray& text);
    void fail(UnpackOutcome outcome, const QString& message);
    ToolRun* run(const QStringList& arguments, bool withErrors, bool refuseSpecialFiles = false);

    QString tool_;
    QString archive_;
    QString target_;
    UnpackLimits limits_;
    QPointer<ToolRun> process_;
    QTimer deadline_;
    QList<QByteArray> lines_;
    qint64 entries_ = 0;
    qint64 done_ = 0;
    bool finished_ = false;
};

// The command line (of bsdtar) that packs an install folder's contents into
// a release archive the unpacker reads, compressed by the archive's suffix
// (".tar.xz", ".tar.zst", …).  When `manifestFolder` is given, its
// "release.json" is packed as the release's manifest in place of the
// folder's own.  Both folders must be absolute.
QStringList releasePackArguments(const QString& folder, const QString& archive,
                                 const QString& manifestFolder = {});
// The command line (of bsdtar) that writes a release archive's manifest to
// standard output.
QStringList releaseManifestArguments(const QString& archive);

// The one kind of link a release may hold that leaves it: a system tool the
// resource folder names, "share/loomia/Resources/Tools/<folder>/<tool>"
// (`relative`, inside the release) pointing straight at a program in
// /usr/bin, /bin or /usr/local/bin (`target`, absolute and normal).  The
// install step makes these links for the tools it takes from the system.
bool isSystemToolLink(const std::filesystem::path& relative, const std::filesystem::path& target);

// What a release archive's items take, from its verbose listing (bsdtar
// -tv --numeric-owner): the bytes of its files, the space they take in
// blocks of `blockSize` (folders one block each), and the items that need
// an inode.  `problem` is set when a line cannot be read or names anything
// but a folder, a file or a link.
struct ReleaseFootprint {
    qint64 items = 0;
    qint64 bytes = 0;
    qint64 space = 0;
    qint64 inodes = 0;
    QString problem;
};
ReleaseFootprint releaseFootprint(const QList<QByteArray>& items, qint64 blockSize);

// Checks a release tree (unpacked, or about to be packed): every item is a
// folder, a regular file, a symbolic link with a relative target that
// resolves inside `root`, or a system tool link.  Returns the first
// offending path relative to root, or an empty text.
QString findEscapingItem(const QString& root);

} // namespace loomia::updates
