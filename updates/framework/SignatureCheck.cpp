#include "updates/framework/SignatureCheck.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace loomia::updates {

namespace {

// Checks still running; the application's end waits for them, so none is
// cut off in the middle of the crypto library's clean-up at exit.
std::mutex runningLock;
std::condition_variable runningEnded;
int running = 0;

void waitForRunningChecks() {
    std::unique_lock lock(runningLock);
    runningEnded.wait(lock, [] { return running == 0; });
}

} // namespace

// Between the thread and the object: the thread reports only while the
// object is there to hear it.
struct SignatureCheck::Link {
    std::mutex lock;
    SignatureCheck* check = nullptr;
};

SignatureCheck::SignatureCheck(Verify verify, QByteArray publicKey, QByteArray signature, QString file,
                               QObject* parent)
    : QObject(parent), link_(std::make_shared<Link>()) {
    link_->check = this;
    static const bool waitsAtExit = [] {
        qAddPostRoutine(waitForRunningChecks);
        return true;
    }();
    (void)waitsAtExit;
    {
        const std::lock_guard lock(runningLock);
        ++running;
    }
    std::thread([link = link_, verify = std::move(verify), publicKey = std::move(publicKey),
                 signature = std::move(signature), file = std::move(file)] {
        const bool valid = verify(publicKey, signature, file);
        {
            const std::lock_guard lock(link->lock);
            if (link->check != nullptr) {
                QMetaObject::invokeMethod(
                    link->check, [check = link->check, valid] { Q_EMIT check->finished(valid); },
                    Qt::QueuedConnection);
            }
        }
        const std::lock_guard lock(runningLock);
        --running;
        runningEnded.notify_all();
    }).detach();
}

SignatureCheck::~SignatureCheck() {
    const std::lock_guard lock(link_->lock);
    link_->check = nullptr;
}

} // namespace loomia::updates
