#include "updates/framework/ReleaseUnpacker.h"

#include "updates/framework/ReleaseManifest.h"

#include "tools/toolsupport/MemberPath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace loomia::updates {

namespace {

// The command lines of the unpacking tool, all here.
QStringList listArguments(const QString& archive) {
    return {QStringLiteral("-t"), QStringLiteral("-f"), archive};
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
    if (!manifestFolder.isEmpty()) {
        arguments << QStringLiteral("-C") << manifestFolder << QStringLiteral("release.json");
    }
    return arguments;
}

QStringList releaseManifestArguments(const QString& archive) {
    return {QStringLiteral("-x"), QStringLiteral("-O"), QStringLiteral("-f"), archive,
            QStringLiteral("./") + QLatin1String(ReleaseManifest::relativePath)};
}

namespace {

bool isInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    const auto mismatch = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return mismatch.first == root.end();
}

} // namespace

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
    return error ? QStringLiteral(".") : QString();
}

ReleaseUnpacker::ReleaseUnpacker(QString tool, QString archive, QString target,
                                 std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), tool_(std::move(tool)), archive_(std::move(archive)), target_(std::move(target)) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(timeout);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (process_) {
            process_->disconnect(this);
            process_->kill();
        }
        fail(QStringLiteral("unpacking took too long"));
    });
}

ReleaseUnpacker::~ReleaseUnpacker() {
    if (process_) {
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QProcess* ReleaseUnpacker::run(const QStringList& arguments) {
    auto* process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a UTF-8 locale bsdtar skips names it cannot convert.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process->setProcessEnvironment(environment);
    process->setProgram(tool_);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process_ = process;
    return process;
}

void ReleaseUnpacker::start() {
    deadline_.start();
    QProcess* process = run(listArguments(archive_));
    process->setReadChannel(QProcess::StandardOutput);
    connect(process, &QProcess::finished, this, &ReleaseUnpacker::listed);
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            fail(QStringLiteral("cannot start ") + tool_);
        }
    });
    process->start();
}

void ReleaseUnpacker::listed(int exitCode, QProcess::ExitStatus status) {
    const QByteArray listing = process_->readAllStandardOutput();
    process_->deleteLater();
    if (status != QProcess::NormalExit || exitCode != 0) {
        fail(QStringLiteral("the archive cannot be read"));
        return;
    }
    for (const QByteArray& name : listing.split('\n')) {
        if (name.isEmpty()) {
            continue;
        }
        if (!tools::memberPathPieces(std::string_view(name.constData(), name.size()), "/")) {
            fail(QStringLiteral("the archive names a path outside its folder: ") + QString::fromUtf8(name));
            return;
        }
        ++entries_;
    }
    if (entries_ == 0) {
        fail(QStringLiteral("the archive is empty"));
        return;
    }
    if (!QDir().mkdir(target_)) {
        fail(QStringLiteral("cannot create ") + target_);
        return;
    }
    QProcess* process = run(extractArguments(archive_, target_));
    // "x name" lines arrive on standard error, one per item.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyRead, this, &ReleaseUnpacker::readExtractionLines);
    connect(process, &QProcess::finished, this, &ReleaseUnpacker::extracted);
    process->start();
}

void ReleaseUnpacker::readExtractionLines() {
    pending_ += process_->readAll();
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
        if (pending_.startsWith("x ")) {
            ++done_;
            Q_EMIT progress(static_cast<double>(std::min(done_, entries_)) / static_cast<double>(entries_));
        }
        pending_.remove(0, end + 1);
    }
}

void ReleaseUnpacker::extracted(int exitCode, QProcess::ExitStatus status) {
    readExtractionLines();
    process_->deleteLater();
    if (status != QProcess::NormalExit || exitCode != 0) {
        fail(QStringLiteral("the archive cannot be unpacked"));
        return;
    }
    const QString escaping = findEscapingItem(target_);
    if (!escaping.isEmpty()) {
        fail(QStringLiteral("the archive holds an unsafe item: ") + escaping);
        return;
    }
    finished_ = true;
    deadline_.stop();
    Q_EMIT progress(1.0);
    Q_EMIT finished(true, {});
}

void ReleaseUnpacker::fail(const QString& message) {
    if (finished_) {
        return;
    }
    finished_ = true;
    deadline_.stop();
    Q_EMIT finished(false, message);
}

} // namespace loomia::updates
