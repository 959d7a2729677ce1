#include "ui/browser/ArchiveDragData.h"

#include "model/ArchiveDragFolders.h"
#include "model/ArchivePromiseExport.h"
#include "model/FailureText.h"
#include "platform/qt/XdndDirectSave.h"
#include "platform/qt/XdndDropEnd.h"
#include "platform/qt/XdndDropHold.h"
#include "ui/browser/DropCopyWatcher.h"

#include <QCoreApplication>
#include <QCursor>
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

// What a drop target did not take; it has no English form of the writer's,
// the text table gives it one.
constexpr const char* notTakenMessage = "Das Ziel hat den Eintrag nicht angenommen.";

} // namespace

// One piece of work on a worker thread for a drag: shared by the drag's
// data, the worker and whoever waits for it, so it outlives each of them.
// Apart from `stop` only the main thread touches it.
struct ArchiveDragData::Work {
    ArchivePromiseExport::Stop stop;
    bool done = false;
    bool ok = false;
    std::string failure;
    // Nobody wants the result any more (the drag went, or the application quits).
    bool abandoned = false;
    std::vector<QEventLoop*> waiters;
    // Tells the browser that the work has ended.
    std::function<void(bool)> working;
    // Runs on the main thread once the work has ended (done is set).
    std::function<void()> ended;

    virtual ~Work() = default;

    // Runs job on a worker; the outcome comes back to the main thread.
    static void run(const std::shared_ptr<Work>& work, std::function<void(ArchivePromiseExport::Stop*)> job);
    void finish(bool succeeded, std::string message) {
        done = true;
        ok = succeeded && !abandoned;
        failure = std::move(message);
        if (ended) {
            std::exchange(ended, nullptr)();
        }
        if (working) {
            std::exchange(working, nullptr)(false);
        }
        for (QEventLoop* waiter : waiters) {
            waiter->quit();
        }
    }

    virtual void abandon() {
        abandoned = true;
        stop.request();
        for (QEventLoop* waiter : waiters) {
            waiter->quit();
        }
    }

    // Waits with the event loop running: the window keeps painting and
    // answering meanwhile.  False when the wait ended first (the
    // application quits, or the work was abandoned).
    bool wait() {
        if (!done && !abandoned) {
            QEventLoop loop;
            waiters.push_back(&loop);
            loop.exec();
            std::erase(waiters, &loop);
        }
        if (!done && !abandoned) {
            abandon();
        }
        return done && !abandoned;
    }
};

// The entry extracted into a drop folder of its own, and what became of it.
struct ArchiveDragData::Copy final : Work {
    fs::path folder;
    fs::path item;
    // Kept for the targets that were given it, once it is there.
    std::optional<DropCopyKeeper::Key> key;
    // Removed (or to be removed once its extraction has stopped).
    bool discarded = false;

    void abandon() override {
        Work::abandon();
        discard();
    }

    // Removes the copy (now, or once its extraction has stopped).
    void discard() {
        discarded = true;
        if (key) {
            DropCopyWatcher::instance().forget(*std::exchange(key, std::nullopt));
        } else if (done && !folder.empty()) {
            ArchiveDragFolders::removeDropFolder(std::exchange(folder, fs::path()));
        }
    }
};

namespace {

// The work still running for drags, so quitting can stop it.
std::vector<std::weak_ptr<ArchiveDragData::Work>>& runningWork() {
    static std::vector<std::weak_ptr<ArchiveDragData::Work>> running;
    return running;
}

// When the application ends, work for drags stops (a tool extracting a big
// entry would hold the quit up until it has finished) and the drag folder
// goes with whatever drop targets may still read.
void cleanUpAtQuit() {
    static bool connected = false;
    QCoreApplication* application = QCoreApplication::instance();
    if (!connected && application != nullptr) {
        connected = true;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] {
            for (const std::weak_ptr<ArchiveDragData::Work>& entry : std::exchange(runningWork(), {})) {
                if (const std::shared_ptr<ArchiveDragData::Work> work = entry.lock(); work && !work->done) {
                    work->abandon();
                }
            }
            ArchiveDragFolders::removeHolding();
        });
    }
}

} // namespace

void ArchiveDragData::Work::run(const std::shared_ptr<Work>& work,
                                std::function<void(ArchivePromiseExport::Stop*)> job) {
    if (work->working) {
        work->working(true);
    }
    cleanUpAtQuit();
    std::erase_if(runningWork(), [](const std::weak_ptr<Work>& entry) { return entry.expired(); });
    runningWork().push_back(work);
    QThreadPool::globalInstance()->start([work, job = std::move(job)] {
        bool ok = false;
        std::string failure;
        try {
            job(&work->stop);
            ok = true;
        } catch (const std::exception& error) {
            failure = failureText(error);
        }
        QMetaObject::invokeMethod(
            qApp, [work, ok, failure = std::move(failure)] { work->finish(ok, failure); },
            Qt::QueuedConnection);
    });
}

ArchiveDragData::ArchiveDragData(ArchiveDragSource source)
    : source_(std::move(source)), directSave_(XdndDirectSave::onX11(source_.entry.name())) {}

ArchiveDragData::~ArchiveDragData() {
    if (!copy_) {
        return;
    }
    if (!copy_->done) {
        copy_->abandon(); // nobody will read it
        return;
    }
    if (!dropped_ && !finished_ && !savedDirectly_) {
        copy_->discard(); // nothing was dropped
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

void ArchiveDragData::report(const std::string& message) const {
    if (reported_ || !source_.failure) {
        return;
    }
    reported_ = true;
    QMetaObject::invokeMethod(
        qApp, [failure = source_.failure, message] { failure(message); }, Qt::QueuedConnection);
}

std::shared_ptr<ArchiveDragData::Copy> ArchiveDragData::copy() const {
    // A copy that went (delivered, or given up after a failed delivery) is
    // made anew for whoever asks again.
    if (copy_ && !(copy_->done && copy_->discarded)) {
        return copy_;
    }
    copy_ = std::make_shared<Copy>();
    cleanUpAtQuit();
    try {
        copy_->folder = ArchiveDragFolders::newDropFolder();
    } catch (const std::exception& error) {
        copy_->finish(false, failureText(error));
        report(copy_->failure);
        return copy_;
    }
    copy_->item = copy_->folder / source_.entry.name();
    copy_->working = source_.working;
    const QPointer<const ArchiveDragData> owner(this);
    copy_->ended = [copy = std::weak_ptr<Copy>(copy_), owner] {
        const std::shared_ptr<Copy> ended = copy.lock();
        if (!ended) {
            return;
        }
        if (ended->ok) {
            ended->key = DropCopyWatcher::instance().keep(ended->folder, ended->item);
        } else {
            ended->discard();
        }
        if (owner && owner->copy_ == ended) {
            const_cast<ArchiveDragData*>(owner.data())->copyEnded();
        }
    };
    Work::run(copy_, [archive = source_.archive, entry = source_.entry, resources = source_.resources,
                      password = source_.password, item = copy_->item](ArchivePromiseExport::Stop* stop) {
        ArchivePromiseExport::write(archive, entry, resources, password, item, stop);
    });
    return copy_;
}

// The copy is there, or cannot be had: a held drop may go, or must end.
void ArchiveDragData::copyEnded() {
    if (!copy_->ok) {
        if (!copy_->abandoned) {
            report(copy_->failure);
        }
        if (hold_) {
            hold_->abort();
        }
        return;
    }
    if (dropped_ && copy_->key) {
        DropCopyWatcher::instance().dropEnded(*copy_->key, true); // dropped where nothing held it
    }
    if (hold_) {
        hold_->proceed(refused_);
    }
}

void ArchiveDragData::begin() {
    copy();
    hold_ = XdndDropHold::onX11(QCursor::pos(), [this] {
        if (!copy_->done) {
            return XdndDropHold::AtRelease::wait;
        }
        return copy_->ok && refused_ ? XdndDropHold::AtRelease::reoffer : XdndDropHold::AtRelease::go;
    });
    if (hold_ || directSave_) {
        dropEnd_ = std::make_unique<XdndDropEnd>(
            [this](std::uint32_t target, bool accepted) { dropFinished(target, accepted); });
        // The drag takes the selection whose window carries the offer, and
        // puts its own filter in place, only inside QDrag::exec; its event
        // loop runs this first.
        QTimer::singleShot(0, this, [this] {
            if (directSave_) {
                directSave_->offer();
            }
            if (hold_) {
                hold_->start();
            }
        });
    }
    // The copy may have failed at once (no drag folder).
    if (copy_->done && !copy_->ok && hold_) {
        hold_->abort();
    }
}

void ArchiveDragData::ended(bool dropped) {
    dropped_ = dropped;
    if (hold_) {
        hold_->dragEnded();
    }
    if (!copy_) {
        return;
    }
    if (dropped) {
        // Its target reads the copy from now on; a target that ends the drop
        // saying no gives it up again (dropFinished).
        if (copy_->key && !finished_) {
            DropCopyWatcher::instance().dropEnded(*copy_->key, true);
        }
        return;
    }
    // Nothing was dropped: nobody will read the copy.
    if (!copy_->done) {
        copy_->abandon();
    } else {
        copy_->discard();
    }
    // A drop held for its copy, then refused by the target: the person let
    // go over it and saw nothing happen.
    if (hold_ && hold_->replayed() && copy_->ok) {
        report(notTakenMessage);
    }
}

void ArchiveDragData::dropFinished(std::uint32_t target, bool accepted) {
    if (finished_ || (hold_ && hold_->target() != 0 && target != hold_->target())) {
        return; // another drag's target
    }
    finished_ = accepted;
    if (!copy_) {
        return;
    }
    if (!copy_->done) {
        // The target has stopped waiting for the file list.
        copy_->abandon();
        return;
    }
    if (copy_->key) {
        if (accepted) {
            DropCopyWatcher::instance().dropEnded(*copy_->key, true);
        } else {
            copy_->discard();
        }
    }
    if (!accepted && copy_->ok && !savedDirectly_) {
        report(notTakenMessage);
    }
}

char ArchiveDragData::saveDirectly(const QByteArray& uri) const {
    const XdndDirectSave::Destination place = XdndDirectSave::destination(uri);
    if (const char* answer = std::get_if<char>(&place)) {
        return *answer;
    }
    savedDirectly_ = true;
    // Only these are used after a wait, which this object may not outlive.
    const std::shared_ptr<Copy> made = copy();
    const std::function<void(const std::string&)> failure = source_.failure;
    if (!made->wait() || !made->ok) {
        return XdndDirectSave::failed; // a failed extraction has been reported
    }
    // The copy goes to the named place; what is left of it goes after.
    auto delivery = std::make_shared<Work>();
    delivery->working = source_.working;
    delivery->ended = [self = std::weak_ptr<Work>(delivery), made, failure] {
        const std::shared_ptr<Work> ended = self.lock();
        // Delivered, or refused: the target takes nothing else (a target
        // that can use the file list is answered before any delivery).
        made->discard();
        if (ended && !ended->ok && !ended->abandoned && failure) {
            QMetaObject::invokeMethod(
                qApp, [failure, message = ended->failure] { failure(message); }, Qt::QueuedConnection);
        }
    };
    Work::run(delivery,
              [item = made->item, destination = std::get<fs::path>(place)](ArchivePromiseExport::Stop* stop) {
                  ArchivePromiseExport::deliver(item, destination, stop);
              });
    if (!delivery->wait()) {
        return XdndDirectSave::failed;
    }
    return delivery->ok ? XdndDirectSave::saved : XdndDirectSave::failed;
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
    const std::shared_ptr<Copy> made = copy();
    if (!made->done && hold_ && !hold_->released()) {
        // Asked while the pointer moves over the target: it gets the list
        // once the copy is there, before the drop, which waits for it.
        refused_ = true;
        return {};
    }
    // After the drop (or where nothing holds it): the target waits.
    if (!made->wait() || !alive || !made->ok) {
        return {};
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(made->item.string()));
    // Readers of urls() want the list itself; everyone else the encoded text.
    if (type.id() == QMetaType::QVariantList || type.id() == QMetaType::QUrl) {
        return QVariantList{url};
    }
    QByteArray list = url.toEncoded();
    list.append("\r\n");
    return list;
}

} // namespace loomia
