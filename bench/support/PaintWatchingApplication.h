#pragma once

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace loomia::bench {

// The benches show their windows on the display they are given (the
// figures are taken on Xvfb); without one they run offscreen.  Call before
// the application is made.
inline void offscreenWithoutDisplay() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// Notes when an event dispatch that painted part of the watched window has
// returned: the repaint manager paints every dirty widget and flushes the
// window within that one dispatch, so that moment ends a frame.
class PaintWatchingApplication final : public QApplication {
public:
    using Clock = std::chrono::steady_clock;
    using QApplication::QApplication;

    // Forgets an earlier paint; the next one of `window` is recorded.
    void watch(const QWidget* window) {
        watched_ = window;
        painted_ = false;
        firstPaint_.reset();
    }
    std::optional<Clock::time_point> firstPaint() const { return firstPaint_; }

    // Runs the event loop (sleeping while it has nothing to do, as the
    // application's does) until the watched window has painted, or for at
    // most `limit` milliseconds.
    std::optional<Clock::time_point> waitForPaint(int limit) {
        if (!firstPaint_) {
            QEventLoop loop;
            QTimer::singleShot(limit, &loop, &QEventLoop::quit);
            waiting_ = &loop;
            loop.exec();
            waiting_ = nullptr;
        }
        return firstPaint_;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        ++depth_;
        if (watched_ && event->type() == QEvent::Paint && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->window() == watched_) {
            painted_ = true;
        }
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        if (depth_ == 0 && painted_ && !firstPaint_) {
            firstPaint_ = Clock::now();
            if (waiting_) {
                waiting_->quit();
            }
        }
        return handled;
    }

private:
    const QWidget* watched_ = nullptr;
    bool painted_ = false;
    int depth_ = 0;
    std::optional<Clock::time_point> firstPaint_;
    QEventLoop* waiting_ = nullptr;
};

} // namespace loomia::bench
