#include "ui/browser/ArchiveDragData.h"

#include "model/ArchiveDragFolders.h"
#include "model/ArchivePromiseExport.h"
#include "model/FailureText.h"
#include "platform/qt/XdndDirectSave.h"
#include "platform/qt/XdndDropEnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace loomia {

namespace fs = std::filesystem;

namespace {

const QString uriList = QStringLiteral("text/uri-list");

// The drag folder goes when the application ends, and only then: targets
// copy from it after their drops.
void removeHoldingAtQuit() {
    static bool connected = false;
    QCoreApplication* application = QCoreApplication::instance();
    if (!connected && application != nullptr) {
        connected = true;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [] { ArchiveDragFolders::removeHolding(); });
    }
}

} // namespace

// One extraction for one drag.  Shared by the drag's data, the worker that
// runs it and whoever waits for it, so it outlives each of them; apart from
// `stop` and `destination` only the main thread touches it.
struct ArchiveDragData::Extraction {
    fs::path destination;
    // The file list's folder of its own in the drag folder.
    std::optional<fs::path> dropFolder;
    ArchivePromiseExport::Stop stop;
    bool done = false;
    bool ok = false;
    std::string failure;
    // Nobody wants the result any more (the drag went before a file list
    // was ready, or the application quits).
    bool abandoned = false;
    std::vector<QEventLoop*> waiters;
    // Tells the browser that the work has ended.
    std::function<void(bool)> working;

    void abandon() {
        abandoned = true;
        stop.request();
        clean();
    }

    void finish(bool succeeded, std::string message) {
        done = true;
        ok = succeeded;
        failure = std::move(message);
        clean();
        if (working) {
            std::exchange(working, nullptr)(false);
        }
        for (QEventLoop* waiter : waiters) {
            waiter->quit();
        }
    }

    // A file list that failed or that nobody will read leaves nothing.
    void clean() {
        if (done && dropFolder && (abandoned || !ok)) {
            ArchiveDragFolders::removeDropFolder(*dropFolder);
            dropFolder.reset();
        }
    }

    // Waits with the event loop running: the window keeps painting and
    // answering while the archive is extracted.  False when the wait ended
    // first (the application quits); the extraction is then abandoned.
    // For a file list, a target that ends its drop meanwhile has stopped
    // waiting for it: that abandons it too.
    bool wait() {
        if (!done) {
            std::optional<XdndDropEnd> dropEnd;
            if (dropFolder) {
                dropEnd.emplace([this] {
                    if (!done) {
                        abandon();
                    }
                });
            }
            QEventLoop loop;
            waiters.push_back(&loop);
            loop.exec();
            std::erase(waiters, &loop);
        }
        if (!done) {
            abandon();
        }
        return done;
    }
};

ArchiveDragData::ArchiveDragData(ArchiveDragSource source)
    : source_(std::move(source)), directSave_(XdndDirectSave::onX11(source_.entry.name())) {}

ArchiveDragData::~ArchiveDragData() {
    if (fileList_ && !fileList_->done) {
        fileList_->abandon();
    }
}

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

std::shared_ptr<ArchiveDragData::Extraction>
ArchiveDragData::start(fs::path destination, std::optional<fs::path> dropFolder) const {
    auto extraction = std::make_shared<Extraction>();
    extraction->destination = std::move(destination);
    extraction->dropFolder = std::move(dropFolder);
    if (source_.working) {
        source_.working(true);
        extraction->working = source_.working;
    }
    QThreadPool::globalInstance()->start([archive = source_.archive, entry = source_.entry,
                                          resources = source_.resources, password = source_.password,
                                          extraction] {
        bool ok = false;
        std::string failure;
        try {
            ArchivePromiseExport::write(archive, entry, resources, password, extraction->destination,
                                        &extraction->stop);
            ok = true;
        } catch (const std::exception& error) {
            failure = failureText(error);
        }
        QMetaObject::invokeMethod(
            qApp, [extraction, ok, failure = std::move(failure)] { extraction->finish(ok, failure); },
            Qt::QueuedConnection);
    });
    return extraction;
}

namespace {

// Tells the user of a failed extraction, after the drop target has had its
// answer.  A drag nobody waits for any more has not failed.
void reportFailure(const std::function<void(const std::string&)>& failure, bool abandoned, bool ok,
                   const std::string& message) {
    if (!ok && !abandoned && failure) {
        QMetaObject::invokeMethod(
            qApp, [failure, message] { failure(message); }, Qt::QueuedConnection);
    }
}

} // namespace

char ArchiveDragData::saveDirectly(const QByteArray& uri) const {
    const XdndDirectSave::Destination place = XdndDirectSave::destination(uri);
    if (const char* answer = std::get_if<char>(&place)) {
        return *answer;
    }
    // Only these are used after the wait, which this object may not outlive.
    const std::shared_ptr<Extraction> extraction = start(std::get<fs::path>(place));
    const std::function<void(const std::string&)> failure = source_.failure;
    if (!extraction->wait()) {
        return XdndDirectSave::failed;
    }
    reportFailure(failure, extraction->abandoned, extraction->ok, extraction->failure);
    return extraction->ok ? XdndDirectSave::saved : XdndDirectSave::failed;
}

QVariant ArchiveDragData::retrieveData(const QString& mimeType, QMetaType type) const {
    const QPointer<const ArchiveDragData> alive(this);
    if (directSave_ && mimeType == XdndDirectSave::format()) {
        // The target wrote its place into the offer before asking.
        const std::optional<QByteArray> uri = directSave_->targetUri();
        const char answer = uri ? saveDirectly(*uri) : XdndDirectSave::failed;
        if (alive) {
            directSave_->withdraw(); // gone with this object otherwise
        }
        return QByteArray(1, answer);
    }
    if (mimeType != uriList) {
        return {};
    }
    const bool first = !fileList_;
    if (first) {
        removeHoldingAtQuit();
        std::optional<fs::path> folder;
        try {
            folder = ArchiveDragFolders::newDropFolder();
        } catch (const std::exception& error) {
            reportFailure(source_.failure, false, false, failureText(error));
            return {};
        }
        fileList_ = start(*folder / source_.entry.name(), folder);
    }
    // Only these are used after the wait, which this object may not outlive.
    const std::shared_ptr<Extraction> extraction = fileList_;
    const std::function<void(const std::string&)> failure = source_.failure;
    if (!extraction->wait()) {
        return {};
    }
    if (!alive) {
        // The drop has ended meanwhile: nobody will read the file.
        extraction->abandon();
        return {};
    }
    if (first) {
        reportFailure(failure, extraction->abandoned, extraction->ok, extraction->failure);
    }
    if (!extraction->ok || extraction->abandoned) {
        return {};
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(extraction->destination.string()));
    // Readers of urls() want the list itself; everyone else the encoded text.
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
        return QVariantList{url};
    }
    QByteArray list = url.toEncoded();
    list.append("\r\n");
    return list;
}

} // namespace loomia
