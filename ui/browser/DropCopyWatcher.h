#pragma once

#include "model/DropCopyKeeper.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace loomia {

// Runs this program's DropCopyKeeper in the event loop: reads the accesses
// to the copies handed out through file lists as they happen and removes
// each copy once its target has taken it.  One for the application, made on
// first use and gone with it.  Main thread only.
class DropCopyWatcher final : public QObject {
    Q_OBJECT
public:
    static DropCopyWatcher& instance();

    DropCopyKeeper::Key keep(std::filesystem::path folder, std::filesystem::path item);
    void dropEnded(DropCopyKeeper::Key key, bool accepted);
    void forget(DropCopyKeeper::Key key);
    bool holds(DropCopyKeeper::Key key) const { return keeper_.holds(key); }
    // Tests shorten the times.
    void setTiming(DropCopyKeeper::Timing timing);

private:
    DropCopyWatcher();
    // Reads what happened and removes what may go; looks again when time
    // alone may let the next copy go.
    void update();

    DropCopyKeeper keeper_;
    QSocketNotifier* accesses_ = nullptr;
    QTimer next_;
};

} // namespace loomia
