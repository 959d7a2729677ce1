#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>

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

// The command line that packs an install folder's contents into a release
// archive (tar.xz) the unpacker reads: run `tool` with these arguments.
QStringList releasePackArguments(const QString& folder, const QString& archive);

// Checks an unpacked tree: every item is a folder, a regular file or a
// symbolic link with a relative target that resolves inside `root`.
// Returns the first offending path relative to root, or an empty text.
QString findEscapingItem(const QString& root);

} // namespace loomia::updates
