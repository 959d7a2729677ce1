#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace loomia {

// Turns the ways the session asks the program to end into one signal for
// the coordinator's quit path: SIGTERM, SIGINT and SIGHUP (logout, `kill`,
// a closed terminal), and the application's quit event (the session
// manager's "die", QCoreApplication::quit()), which Qt would otherwise
// turn into closing the windows, and ours only hide.  The signal handler
// only writes a byte to a socket pair; the rest runs in the event loop.
// One instance at a time; it restores the default actions when it goes.
class QuitRequests final : public QObject {
    Q_OBJECT
public:
    QuitRequests();
    ~QuitRequests() override;
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

Q_SIGNALS:
    void quitRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readSignals();

    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace loomia
