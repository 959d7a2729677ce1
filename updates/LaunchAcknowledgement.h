#pragma once

#include <QObject>

namespace loomia {

// Acknowledges the update this launch was installed by
// (AppUpdates::acknowledgeInstalledUpdate) once the launch is up: right
// after its first window has been shown on screen, or, for a launch in the
// background that shows none, once the event loop runs.  Until then the
// update helper still waits, so a release that fails while it builds its
// window is rolled back.
class LaunchAcknowledgement final : public QObject {
public:
    explicit LaunchAcknowledgement(bool background, QObject* parent = nullptr);

    bool done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void acknowledge();

    bool done_ = false;
    bool due_ = false;
};

} // namespace loomia
