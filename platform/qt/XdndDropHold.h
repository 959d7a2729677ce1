#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QMouseEvent;

namespace loomia {

// Holds the drop of one drag on X11 until the dragged data can be had at
// once.
//
// A drop target of another program asks for the data when the pointer
// reaches it or when the drop arrives, and waits only so long: GTK's file
// managers refuse the drop until the data has come (Thunar asks while the
// pointer moves over it), Qt's give up after five seconds (Dolphin asks at
// every move and at the drop); Qt's drag drops only on a target that has
// said yes.  So the release of the mouse button over another program's drop
// target is held while the data is still being made: the drag stays where
// it is, the pointer shows that it waits, Escape still cancels.  Once the
// data is there the target is offered the drag anew (when it was refused
// data meanwhile: left and entered again, so it asks once more), its answer
// awaited, and the release let go: the drop happens with the data at hand.
//
// Built on Qt's drag: it sees the drag's mouse events before the drag does
// and hands it the held release later.  Main thread only.
class XdndDropHold final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // What to do with a release over another program's drop target.
    enum class AtRelease {
        go,      // drop now
        wait,    // hold until proceed()
        reoffer, // the data is there, but the target was refused it before
                 // (unless it has taken the drag since)
    };

    // None off X11.  `origin`: a point of this application's window (the
    // drag's start; global, device-independent), where a target is left
    // from.
    static std::unique_ptr<XdndDropHold> onX11(QPointF origin, std::function<AtRelease()> atRelease);
    XdndDropHold(const XdndDropHold&) = delete;
    XdndDropHold& operator=(const XdndDropHold&) = delete;
    // A release still held is given up with the drag (nothing would drop
    // it otherwise).
    ~XdndDropHold() override;

    // Sees the drag's mouse events from here on.  Call it inside the drag's
    // event loop: the drag's own filter must be in place first.
    void start();
    // The data is there.  A held release goes after the target has looked
    // anew; before the release, `reoffer` has the next move leave the target
    // and enter it again.
    void proceed(bool reoffer);
    // The data cannot come: ends the drag unless it has dropped already.
    void abort();
    // The drag is over (QDrag::exec returned), whatever this saw of it.
    void dragEnded();

    // The release has gone to the drag (which then dropped or not).
    bool released() const { return released_; }
    bool holding() const { return holding_; }
    // The release went to the drag after being held.
    bool replayed() const { return replayed_; }
    // The other program's drop target under the release; 0 when none.
    std::uint32_t target() const { return target_; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    XdndDropHold(QPointF origin, std::function<AtRelease()> atRelease);
    // The next look of the target at the held drop (a move where it was released).
    void look();
    void looked(bool accepted);
    void letGo();
    void stopFiltering();
    // A move of the drag to `to`, as the pointer would make it, through the
    // object the drag's mouse events go to.
    void move(QObject* receiver, QPointF to);

    QPointF origin_;
    std::function<AtRelease()> atRelease_;
    bool filtering_ = false;
    bool holding_ = false;
    bool released_ = false;
    bool replayed_ = false;
    // Sending one of ours: the drag gets it.
    bool replaying_ = false;
    // Before the release: leave and enter the target with the next move.
    bool reenter_ = false;
    std::uint32_t target_ = 0;
    std::uint32_t statusAtom_ = 0;
    // The target's last answer to a move.
    std::uint32_t statusWindow_ = 0;
    bool statusAccepted_ = false;
    QPointer<QObject> receiver_;
    std::unique_ptr<QMouseEvent> held_;
    bool awaiting_ = false;
    int looks_ = 0;
    QTimer patience_;
};

} // namespace loomia
