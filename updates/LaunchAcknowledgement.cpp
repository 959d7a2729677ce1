/*
 * Acknowledges the installed update at most once per launch. A background launch schedules the
 * acknowledgement for the first turn of the event loop. A windowed launch filters every
 * application event until some window is exposed, then unhooks itself and schedules it. due_ keeps
 * a later expose from scheduling again, and done_ keeps acknowledge from calling twice.
 */
#include "updates/LaunchAcknowledgement.h"

#include "updates/AppUpdates.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace loomia {

LaunchAcknowledgement::LaunchAcknowledgement(bool background, QObject* parent) : QObject(parent) {
    if (background) {
        due_ = true;
        QTimer::singleShot(0, this, &LaunchAcknowledgement::acknowledge);
    } else {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool LaunchAcknowledgement::eventFilter(QObject* watched, QEvent* event) {
    // The filter is application-wide, so the first exposed window of any kind triggers the
    // acknowledgement.
    if (!due_ && event->type() == QEvent::Expose && watched->isWindowType() &&
        static_cast<QWindow*>(watched)->isExposed()) {
        due_ = true;
        QCoreApplication::instance()->removeEventFilter(this);
        // After the window has painted what the expose asked for.
        QTimer::singleShot(0, this, &LaunchAcknowledgement::acknowledge);
    }
    return false;
}

void LaunchAcknowledgement::acknowledge() {
    if (!done_) {
        done_ = true;
        AppUpdates::acknowledgeInstalledUpdate();
    }
}

} // namespace loomia
