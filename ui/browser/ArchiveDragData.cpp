#include "ui/browser/ArchiveDragData.h"

#include "engine/files/WorkFolder.h"
#include "engine/text/Uuid.h"
#include "ui/browser/ArchivePromiseExport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace loomia {

namespace fs = std::filesystem;

namespace {

const QString uriList = QStringLiteral("text/uri-list");

std::optional<fs::path>& holdingFolder() {
    static std::optional<fs::path> folder;
    return folder;
}

} // namespace

// One extraction for one drag; shared with the worker that runs it.  Only
// the main thread touches it.
struct ArchiveDragData::Extraction {
    bool done = false;
    std::optional<fs::path> file;
    std::string failure;
    std::vector<QEventLoop*> waiters;
};

ArchiveDragData::ArchiveDragData(ArchiveDragSource source) : source_(std::move(source)) {}

ArchiveDragData::~ArchiveDragData() = default;

QStringList ArchiveDragData::formats() const {
    return {uriList};
}

bool ArchiveDragData::hasFormat(const QString& mimeType) const {
    return mimeType == uriList;
}

std::shared_ptr<ArchiveDragData::Extraction> ArchiveDragData::start() const {
    auto extraction = std::make_shared<Extraction>();
    QThreadPool::globalInstance()->start(
        [source = source_, holding = ArchiveDragFolders::holding(), extraction] {
            std::optional<fs::path> file;
            std::string failure;
            try {
                // A folder of its own per drag, so two drags of equal names never meet.
                const fs::path folder = holding / makeUuid();
                fs::create_directory(folder);
                file = folder / source.entry.name();
                ArchivePromiseExport::write(source.archive, source.entry, source.resources, source.password,
                                            *file);
            } catch (const std::exception& error) {
                file.reset();
                failure = error.what();
            }
            QMetaObject::invokeMethod(
                qApp,
                [extraction, file = std::move(file), failure = std::move(failure)] {
                    extraction->done = true;
                    extraction->file = file;
                    extraction->failure = failure;
                    for (QEventLoop* waiter : extraction->waiters) {
                        waiter->quit();
                    }
                },
                Qt::QueuedConnection);
        });
    return extraction;
}

QVariant ArchiveDragData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != uriList) {
        return {};
    }
    if (!extraction_) {
        extraction_ = start();
        if (!extraction_->done) {
            // Wait with the event loop running: the window keeps painting and
            // answering while the archive is extracted.
            QEventLoop loop;
            extraction_->waiters.push_back(&loop);
            loop.exec();
            std::erase(extraction_->waiters, &loop);
        }
        if (!extraction_->file && source_.failure) {
            // Reported after the drop target has had its answer.
            QMetaObject::invokeMethod(
                qApp, [failure = source_.failure, message = extraction_->failure] { failure(message); },
                Qt::QueuedConnection);
        }
    } else if (!extraction_->done) {
        QEventLoop loop;
        extraction_->waiters.push_back(&loop);
        loop.exec();
        std::erase(extraction_->waiters, &loop);
    }
    if (!extraction_->file) {
        return {};
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(extraction_->file->string()));
    // Readers of urls() want the list itself; everyone else the encoded text.
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
        return QVariantList{url};
    }
    return QByteArray(url.toEncoded() + "\r\n");
}

namespace ArchiveDragFolders {

fs::path holding() {
    std::optional<fs::path>& folder = holdingFolder();
    if (!folder) {
        folder = ArchivePromiseExport::makePrivateFolder();
        // Drop targets copy after the drop has ended; the folder stays for
        // them until the application ends.
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                             [] { removeHolding(); });
        }
    }
    return *folder;
}

void removeHolding() {
    if (std::optional<fs::path>& folder = holdingFolder()) {
        removeWorkTree(*folder);
        folder.reset();
    }
}

void removeStale() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    if (error) {
        return;
    }
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        struct stat info {};
        if (!path.filename().native().starts_with(ArchivePromiseExport::folderPrefix) ||
            ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
            path == holdingFolder()) {
            continue;
        }
        removeWorkTree(path);
    }
}

} // namespace ArchiveDragFolders

} // namespace loomia
