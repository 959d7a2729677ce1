/*
 * Holds a mouse release over another program's XDND target by filtering Qt's events ahead of the
 * drag, and reads XdndStatus client messages to learn the target's answers. After proceed(),
 * look() sends moves at the release point, each awaited up to lookPatienceMs, until the target
 * accepts or mostLooks tries pass; letGo() then replays the stored release to the drag. The flags
 * released_, holding_ and awaiting_ keep late timer callbacks and status messages from acting on a
 * drag that has already ended.
 */
#include "platform/qt/XdndDropHold.h"

#include "platform/qt/XcbConnection.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#if defined(LOOMIA_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace loomia {

namespace {

// How long the target may take to answer a look, and how often it is asked
// before the release goes whatever it said (it then refuses the drop).
constexpr int lookPatienceMs = 1500;
// With four looks of 1500 ms each, a held release goes after at most 6 s once proceed() has run.
constexpr int mostLooks = 4;

#if defined(LOOMIA_HAVE_XCB)
// Owns one xcb reply and frees it with free(), as xcb requires; it is null when the request
// failed.
template <class T> struct Reply {
    T* reply;
    explicit Reply(T* r) : reply(r) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { std::free(reply); }
    T* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

// The drop target of another program under the point (native pixels), as
// the drag finds it: the topmost viewable window there, passing over the
// drag's own icon, then down to the window that takes part in XDND.
std::uint32_t foreignTargetAt(QPoint point) {
    xcb_connection_t* c = Xcb::connection();
    if (c == nullptr) {
        return 0;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    // A window id is this client's when its bits outside resource_id_mask equal resource_id_base;
    // this skips the drag icon and refuses our own windows as targets.
    const auto ours = [setup](xcb_window_t window) {
        return (window & ~setup->resource_id_mask) == setup->resource_id_base;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const xcb_atom_t aware = Xcb::atom(c, "XdndAware");
    // The root's children come back in bottom-to-top stacking order, so the loop below walks from
    // the last one to find the topmost window first.
    const Reply tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) {
        return 0;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    xcb_window_t top = XCB_WINDOW_NONE;
    // The loop stops at the first viewable child whose rectangle holds the point.
    for (int i = xcb_query_tree_children_length(tree.reply); top == XCB_WINDOW_NONE && i-- > 0;) {
        const Reply attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            (attributes->override_redirect && ours(children[i]))) {
            continue;
        }
        const Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr));
        // A root child's geometry is in root coordinates, the same as the native point.
        if (geometry && point.x() >= geometry->x && point.y() >= geometry->y &&
            point.x() < geometry->x + geometry->width && point.y() < geometry->y + geometry->height) {
            top = children[i];
        }
    }
    // This descends until a window carries XdndAware; otherwise it steps to the child holding the
    // point, and a missing reply or no child ends the search with 0.
    for (xcb_window_t window = top; window != XCB_WINDOW_NONE;) {
        const Reply property(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, aware, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        if (property && property->type != XCB_ATOM_NONE) {
            return ours(window) ? 0 : window;
        }
        const Reply inside(xcb_translate_coordinates_reply(
            c,
            xcb_translate_coordinates(c, root, window, static_cast<int16_t>(point.x()),
                                      static_cast<int16_t>(point.y())),
            nullptr));
        window = inside ? inside->child : xcb_window_t{XCB_WINDOW_NONE};
    }
    return 0;
}
#endif

// Converts device-independent global coordinates to native ones with the ratio of the screen at
// the point, for example (100, 50) at ratio 2 gives (200, 100); with no screen there the ratio is
// 1.
QPoint nativePixels(QPointF global) {
    const QScreen* screen = QGuiApplication::screenAt(global.toPoint());
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    return (global * ratio).toPoint();
}

} // namespace

std::unique_ptr<XdndDropHold> XdndDropHold::onX11(QPointF origin, std::function<AtRelease()> atRelease) {
    if (Xcb::connection() == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<XdndDropHold>(new XdndDropHold(origin, std::move(atRelease)));
}

XdndDropHold::XdndDropHold(QPointF origin, std::function<AtRelease()> atRelease)
    : origin_(origin), atRelease_(std::move(atRelease)) {
    // If no XdndStatus comes in time, the look counts as a refusal; awaiting_ keeps a status that
    // came first from being answered twice.
    patience_.setSingleShot(true);
    connect(&patience_, &QTimer::timeout, this, [this] {
        if (awaiting_) {
            awaiting_ = false;
            looked(false);
        }
    });
}

// Nothing else would deliver a held release to the drag, so the drag is cancelled.
XdndDropHold::~XdndDropHold() {
    stopFiltering();
    if (holding_) {
        holding_ = false;
        QDrag::cancel();
    }
}

// Qt runs the filter installed last first, so installing after the drag's own filter lets this one
// see the mouse events before the drag does.
void XdndDropHold::start() {
    if (filtering_ || released_) {
        return;
    }
    filtering_ = true;
    statusAtom_ = Xcb::atom(Xcb::connection(), "XdndStatus");
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void XdndDropHold::stopFiltering() {
    if (filtering_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    filtering_ = false;
}

bool XdndDropHold::eventFilter(QObject* watched, QEvent* event) {
    // Events this object sends itself pass through to the drag.
    if (replaying_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove:
        if (holding_) {
            return true; // the drag stays where it was let go
        }
        // A move to origin_ first leaves the target, and the real move then enters it again, so
        // the target asks for the data anew.
        if (reenter_) {
            reenter_ = false;
            move(watched, origin_); // leaves the target; this move enters it again
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return holding_;
    case QEvent::MouseButtonRelease: {
        if (holding_) {
            return true;
        }
        const auto* release = static_cast<const QMouseEvent*>(event);
#if defined(LOOMIA_HAVE_XCB)
        target_ = foreignTargetAt(nativePixels(release->globalPosition()));
#endif
        // With no foreign target under the point, or no callback, the release goes at once.
        AtRelease what = target_ != 0 && atRelease_ ? atRelease_() : AtRelease::go;
        // The last status came from this very target and accepted, so it has already seen the
        // data.
        if (what == AtRelease::reoffer && statusWindow_ == target_ && statusAccepted_) {
            what = AtRelease::go; // it has looked anew already and takes it
        }
        if (what == AtRelease::go) {
            released_ = true;
            stopFiltering();
            return false;
        }
        // The cloned release is kept for replay; receiver_ turns null if its object is deleted.
        holding_ = true;
        receiver_ = watched;
        held_.reset(release->clone());
        QGuiApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
        if (what == AtRelease::reoffer) {
            // This is queued so that it runs from the drag's loop after the swallowed release has
            // returned.
            QTimer::singleShot(0, this, [this] { proceed(true); });
        }
        return true;
    }
    default:
        return false;
    }
}

bool XdndDropHold::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
#if defined(LOOMIA_HAVE_XCB)
    if (statusAtom_ != 0 && eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && client->type == statusAtom_) {
            // Every status is recorded, also outside a look, so a later release can check the
            // target's last answer.
            statusWindow_ = client->data.data32[0];
            statusAccepted_ = (client->data.data32[1] & 1) != 0;
            if (awaiting_) {
                awaiting_ = false;
                patience_.stop();
                // After the drag has taken the answer in.
                QTimer::singleShot(0, this, [this, accepted = statusAccepted_] { looked(accepted); });
            }
        }
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}

// After the release this does nothing, and before it only marks the next move to re-enter. While
// holding, it optionally leaves the target, then starts a fresh round of looks.
void XdndDropHold::proceed(bool reoffer) {
    if (released_) {
        return;
    }
    if (!holding_) {
        reenter_ = reenter_ || reoffer;
        return;
    }
    if (reoffer) {
        move(receiver_, origin_);
    }
    // Each proceed() gets the full number of looks.
    looks_ = 0;
    look();
}

void XdndDropHold::look() {
    ++looks_;
    // awaiting_ is set before the move, so the status it provokes is taken as this look's answer.
    awaiting_ = true;
    patience_.start(lookPatienceMs);
    move(receiver_, held_->globalPosition());
}

void XdndDropHold::looked(bool accepted) {
    if (!holding_) {
        return;
    }
    // For example, three refusals lead to a fourth look; a fourth refusal still lets the release
    // go, and the target then refuses the drop.
    if (accepted || looks_ >= mostLooks) {
        letGo();
    } else {
        look();
    }
}

void XdndDropHold::letGo() {
    holding_ = false;
    released_ = true;
    replayed_ = true;
    awaiting_ = false;
    patience_.stop();
    // Filters come off before the replay so the release is not caught again.
    stopFiltering();
    if (!receiver_) {
        QDrag::cancel();
        return;
    }
    replaying_ = true;
    QCoreApplication::sendEvent(receiver_, held_.get());
    replaying_ = false;
}

// Once released this is a no-op; otherwise the drag is cancelled, held or not.
void XdndDropHold::abort() {
    if (released_) {
        return;
    }
    released_ = true;
    holding_ = false;
    awaiting_ = false;
    stopFiltering();
    QDrag::cancel();
}

// The timer is stopped so that no look runs after the drag has returned.
void XdndDropHold::dragEnded() {
    released_ = true;
    holding_ = false;
    awaiting_ = false;
    patience_.stop();
    stopFiltering();
}

void XdndDropHold::move(QObject* receiver, QPointF to) {
    if (receiver == nullptr) {
        return;
    }
    // This move has no buttons and the current modifiers, and uses `to` as both the local and the
    // global position.
    QMouseEvent event(QEvent::MouseMove, to, to, Qt::NoButton, Qt::NoButton,
                      QGuiApplication::keyboardModifiers());
    replaying_ = true;
    QCoreApplication::sendEvent(receiver, &event);
    replaying_ = false;
}

} // namespace loomia
