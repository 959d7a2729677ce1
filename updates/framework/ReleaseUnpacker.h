#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <filesystem>

namespace loomia::updates {

// Unpacks a release archive (tar.xz, any format bsdtar reads) into a new
// folder, and only there: the listing is checked first (no absolute names,
// no "..", nothing but plain names), bsdtar then runs with its safety
// defaults and without restoring owners, permission bits beyond the umask,
// ACLs, extended attributes or file flags, and the result is checked again:
// only folders, files and symbolic links whose targets stay inside.
class ReleaseUnpacker : public QObject {
    Q_OBJECT
public:
    // `tool`: the bsdtar program.  `target` must not exist yet.  Listing and
    // unpacking together may take `timeout`.
    ReleaseUnpacker(QString tool, QString archive, QString target, std::chrono::milliseconds timeout,
                    QObject* parent = nullptr);
    ~ReleaseUnpacker() override;

    void start();

Q_SIGNALS:
    void progress(double fraction);
    // `message` says what was wrong when !ok.
    void finished(bool ok, const QString& message);

private:
    void listed(int exitCode, QProcess::ExitStatus status);
    void extracted(int exitCode, QProcess::ExitStatus status);
    void readExtractionLines();
    void fail(const QString& message);
    QProcess* run(const QStringList& arguments);

    QString tool_;
    QString archive_;
    QString target_;
    QPointer<QProcess> process_;
    QTimer deadline_;
    QByteArray pending_;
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

// Checks a release tree (unpacked, or about to be packed): every item is a
// folder, a regular file, a symbolic link with a relative target that
// resolves inside `root`, or a system tool link.  Returns the first
// offending path relative to root, or an empty text.
QString findEscapingItem(const QString& root);

} // namespace loomia::updates
