#include "ui/browser/ArchiveDragData.h"

#include "engine/files/WorkFolder.h"
#include "engine/text/Uuid.h"
#include "model/ArchivePromiseExport.h"
#include "platform/qt/XdndDirectSave.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>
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

ArchiveDragData::ArchiveDragData(ArchiveDragSource source)
    : source_(std::move(source)), directSave_(XdndDirectSave::onX11(source_.entry.name())) {}

ArchiveDragData::~ArchiveDragData() = default;

QStringList ArchiveDragData::formats() const {
    if (directSave_) {
        return {uriList, XdndDirectSave::format()};
    }
    return {uriList};
}

bool ArchiveDragData::hasFormat(const QString& mimeType) const {
    return formats().contains(mimeType);
}

void ArchiveDragData::offerDirectSave() {
    if (directSave_) {
        // The drag takes the selection whose window carries the offer only
        // inside QDrag::exec; its event loop runs this first.
        QTimer::singleShot(0, this, [this] { directSave_->offer(); });
    }
}

std::shared_ptr<ArchiveDragData::Extraction> ArchiveDragData::start(std::function<fs::path()> place) const {
    auto extraction = std::make_shared<Extraction>();
    QThreadPool::globalInstance()->start([source = source_, place = std::move(place), extraction] {
        std::optional<fs::path> file;
        std::string failure;
        try {
            file = place();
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

// Waits with the event loop running: the window keeps painting and
// answering while the archive is extracted.
void ArchiveDragData::wait(Extraction& extraction) {
    if (extraction.done) {
        return;
    }
    QEventLoop loop;
    extraction.waiters.push_back(&loop);
    loop.exec();
    std::erase(extraction.waiters, &loop);
}

void ArchiveDragData::reportFailure(const Extraction& extraction) const {
    if (!extraction.file && source_.failure) {
        // Reported after the drop target has had its answer.
        QMetaObject::invokeMethod(
            qApp, [failure = source_.failure, message = extraction.failure] { failure(message); },
            Qt::QueuedConnection);
    }
}

char ArchiveDragData::saveDirectly(const QByteArray& uri) const {
    const XdndDirectSave::Destination place = XdndDirectSave::destination(uri);
    if (const char* answer = std::get_if<char>(&place)) {
        return *answer;
    }
    const std::shared_ptr<Extraction> extraction = start([path = std::get<fs::path>(place)] { return path; });
    wait(*extraction);
    reportFailure(*extraction);
    return extraction->file ? XdndDirectSave::saved : XdndDirectSave::failed;
}

QVariant ArchiveDragData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (directSave_ && mimeType == XdndDirectSave::format()) {
        // The target wrote its place into the offer before asking.
        const std::optional<QByteArray> uri = directSave_->targetUri();
        const char answer = uri ? saveDirectly(*uri) : XdndDirectSave::failed;
        directSave_->withdraw();
        return QByteArray(1, answer);
    }
    if (mimeType != uriList) {
        return {};
    }
    if (!extraction_) {
        // A folder of its own per drag, so two drags of equal names never meet.
        extraction_ = start([holding = ArchiveDragFolders::holding(), name = source_.entry.name()] {
            const fs::path folder = holding / makeUuid();
            fs::create_directory(folder);
            return folder / name;
        });
        wait(*extraction_);
        reportFailure(*extraction_);
    } else {
        wait(*extraction_);
    }
    if (!extraction_->file) {
        return {};
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(extraction_->file->string()));
    // Readers of urls() want the list itself; everyone else the encoded text.
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
        return QVariantList{url};
    }
    QByteArray list = url.toEncoded();
    list.append("\r\n");
    return list;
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
