#include "support/XdndTestTarget.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace loomia::test {

namespace {

using Clock = std::chrono::steady_clock;
// Generous: extracting under a loaded machine may be slow; nothing waits
// this long when all goes well.
constexpr auto patience = std::chrono::seconds(60);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// The target's side of one drag, on a connection of its own.
class Target {
public:
    explicit Target(QRect area) : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_) != 0) {
            return;
        }
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c_, &xcb_test_id);
        if (xtest == nullptr || xtest->present == 0) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(c_);
        const std::array<uint32_t, 2> values{1, XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values.data());
        const uint32_t version = 5;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1,
                            &version);
        xcb_map_window(c_, window_);
        roundTrip();
        ready_ = true;
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target() { xcb_disconnect(c_); }

    bool ready() const { return ready_; }
    xcb_window_t window() const { return window_; }

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void roundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // The pointer, as a person would move it.
    void pointer(uint8_t type, QPoint at, uint8_t button = 0) {
        xcb_test_fake_input(c_, type, button, XCB_CURRENT_TIME, root_, static_cast<int16_t>(at.x()),
                            static_cast<int16_t>(at.y()), 0);
        xcb_flush(c_);
    }

    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

    void setProperty(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, const QByteArray& value) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, name, type, 8,
                            static_cast<uint32_t>(value.size()), value.constData());
        xcb_flush(c_);
    }

    xcb_window_t selectionOwner(xcb_atom_t selection) {
        Reply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    }

    void send(xcb_window_t to, xcb_atom_t type, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = type;
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    // Waits for a client message of the given type, answering the source
    // meanwhile as the plan's file manager does.
    std::optional<xcb_client_message_event_t> message(xcb_atom_t type, Clock::duration wait = patience) {
        std::optional<xcb_client_message_event_t> found;
        next(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
                    return false;
                }
                const auto& client = reinterpret_cast<const xcb_client_message_event_t&>(event);
                if (client.type == type) {
                    found = client;
                    return true;
                }
                return false;
            },
            wait);
        return found;
    }

    // The drop, answering the source until it comes; none when the source
    // has left the target after the release and not come back for a while
    // (the drag was cancelled), or nothing came at all.
    std::optional<xcb_client_message_event_t> awaitDrop() {
        std::optional<xcb_client_message_event_t> drop;
        next([&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<const xcb_client_message_event_t&>(event).type == atom("XdndDrop")) {
                drop = reinterpret_cast<const xcb_client_message_event_t&>(event);
                return true;
            }
            return leftAfterRelease && !inside && Clock::now() - leftAt > std::chrono::seconds(3);
        });
        return drop;
    }

    // Answers the source for `wait` (or until `done` holds).
    void answerFor(
        Clock::duration wait, const std::function<bool()>& done = [] { return false; }) {
        next([&](const xcb_generic_event_t&) { return done(); }, wait);
    }

    // Asks the drag's source for the selection in the given format.
    void request(xcb_atom_t format, uint32_t time) {
        xcb_convert_selection(c_, window_, atom("XdndSelection"), format, atom("LOOMIA_DROP"), time);
        xcb_flush(c_);
    }

    // The source's answer to the last conversion, when it comes within
    // `wait`: the data, or none when the source had none to give.
    std::optional<std::optional<QByteArray>> answer(Clock::duration wait) {
        bool answered = false;
        const bool notified = next(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                    return false;
                }
                answered =
                    reinterpret_cast<const xcb_selection_notify_event_t&>(event).property != XCB_ATOM_NONE;
                return true;
            },
            wait, false);
        if (!notified) {
            return std::nullopt;
        }
        return answered ? property(window_, atom("LOOMIA_DROP")) : std::optional<QByteArray>();
    }

    // How the target behaves, and what it saw of the source.
    TargetStyle style = TargetStyle::asksAtDrop;
    bool refuses = false;
    bool entered = false;
    bool inside = false;
    bool released = false;
    bool leftAfterRelease = false;
    bool reentered = false;
    Clock::time_point leftAt{};
    int refusedBeforeDrop = 0;
    std::vector<xcb_atom_t> types;
    xcb_window_t source = XCB_WINDOW_NONE;

private:
    // Takes events (answering the source as it goes) until `wanted` takes
    // one or the time is over.  A selection answer is the target's own
    // business unless `wanted` waits for it.
    bool next(const std::function<bool(const xcb_generic_event_t&)>& wanted, Clock::duration wait = patience,
              bool takesAnswers = true) {
        const auto deadline = Clock::now() + wait;
        while (Clock::now() < deadline && xcb_connection_has_error(c_) == 0) {
            Reply<xcb_generic_event_t> event(xcb_poll_for_event(c_));
            if (!event) {
                if (wanted(xcb_generic_event_t{})) {
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            if (takesAnswers || (event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                handle(*event);
            }
            if (wanted(*event)) {
                return true;
            }
        }
        return false;
    }

    void status(bool accept) {
        send(source, atom("XdndStatus"),
             {window_, accept ? 1u : 0u, 0, 0, accept ? atom("XdndActionCopy") : 0u});
    }

    // What a file manager does with the source's messages before the drop.
    void handle(const xcb_generic_event_t& event) {
        const uint8_t type = event.response_type & 0x7f;
        if (type == XCB_SELECTION_NOTIFY && asking_) {
            asking_ = false;
            const bool given =
                reinterpret_cast<const xcb_selection_notify_event_t&>(event).property != XCB_ATOM_NONE;
            const QByteArray list =
                given ? property(window_, atom("LOOMIA_DROP")).value_or(QByteArray()) : QByteArray();
            hasList_ = !list.isEmpty();
            knowsList_ = true;
            refusedBeforeDrop += hasList_ ? 0 : 1;
            return;
        }
        if (type != XCB_CLIENT_MESSAGE) {
            return;
        }
        const auto& client = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (client.type == atom("XdndEnter")) {
            entered = true;
            inside = true;
            reentered = reentered || leftAfterRelease;
            source = client.data.data32[0];
            types.assign(client.data.data32 + 2, client.data.data32 + 5);
            if ((client.data.data32[1] & 1) != 0) {
                const QByteArray list = property(source, atom("XdndTypeList")).value_or(QByteArray());
                types.resize(static_cast<std::size_t>(list.size()) / sizeof(xcb_atom_t));
                std::memcpy(types.data(), list.constData(), types.size() * sizeof(xcb_atom_t));
            }
        } else if (client.type == atom("XdndLeave")) {
            inside = false;
            knowsList_ = false;
            hasList_ = false;
            if (released) {
                leftAfterRelease = true;
                leftAt = Clock::now();
            }
        } else if (client.type == atom("XdndPosition")) {
            source = client.data.data32[0];
            const uint32_t time = client.data.data32[3];
            switch (style) {
            case TargetStyle::asksAtDrop:
                status(!refuses);
                break;
            case TargetStyle::asksWhileHovering:
                if (!knowsList_ && !asking_) {
                    asking_ = true;
                    request(atom("text/uri-list"), time);
                }
                status(hasList_ && !refuses);
                break;
            case TargetStyle::asksAtEveryMove:
                if (!asking_) {
                    asking_ = true;
                    request(atom("text/uri-list"), time);
                }
                status(!refuses);
                break;
            }
        }
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    bool ready_ = false;
    // A request of the target's own before the drop is unanswered.
    bool asking_ = false;
    // The list of this visit has come (empty or not).
    bool knowsList_ = false;
    bool hasList_ = false;
};

// Polls a condition on the X server until it holds.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

XdndDropOutcome dropWithDirectSave(const XdndDropPlan& plan) {
    XdndDropOutcome outcome;
    Target target(plan.target);
    if (!target.ready()) {
        outcome.failure = "no X server with XTest";
        return outcome;
    }
    target.style = plan.style;
    target.refuses = plan.refuses;
    const xcb_atom_t selection = target.atom("XdndSelection");
    const xcb_atom_t directSave = target.atom("XdndDirectSave0");

    // Press and move a little: the source starts its drag, takes the drag
    // selection and offers the name on the selection's window.
    target.pointer(XCB_MOTION_NOTIFY, plan.press);
    target.pointer(XCB_BUTTON_PRESS, plan.press, 1);
    target.pointer(XCB_MOTION_NOTIFY, plan.press + QPoint(8, 2));
    xcb_window_t source = XCB_WINDOW_NONE;
    if (!eventually([&] {
            source = target.selectionOwner(selection);
            return source != XCB_WINDOW_NONE && target.property(source, directSave).has_value();
        })) {
        outcome.failure = "the drag did not begin with an offer";
        target.pointer(XCB_BUTTON_RELEASE, plan.press, 1);
        return outcome;
    }

    // Onto the target, a rest there as a person makes, and let go.
    target.pointer(XCB_MOTION_NOTIFY, plan.target.center() - QPoint(12, 0));
    target.pointer(XCB_MOTION_NOTIFY, plan.target.center());
    if (!target.message(target.atom("XdndEnter"))) {
        outcome.failure = "no XdndEnter";
        target.pointer(XCB_BUTTON_RELEASE, plan.target.center(), 1);
        return outcome;
    }
    outcome.offeredDirectSave =
        std::find(target.types.begin(), target.types.end(), directSave) != target.types.end();
    target.answerFor(plan.hover);
    if (plan.letGoWhen) {
        target.answerFor(patience, plan.letGoWhen);
    }
    target.pointer(XCB_MOTION_NOTIFY, plan.target.center() + QPoint(1, 1));
    target.answerFor(std::chrono::milliseconds(50));
    target.released = true;
    const auto releasedAt = Clock::now();
    target.pointer(XCB_BUTTON_RELEASE, plan.target.center() + QPoint(1, 1), 1);

    // The drop comes, or the source leaves for good (the drag ended).
    const std::optional<xcb_client_message_event_t> drop = target.awaitDrop();
    outcome.refusedBeforeDrop = target.refusedBeforeDrop;
    outcome.reentered = target.reentered;
    if (!drop) {
        if (!target.leftAfterRelease) {
            outcome.failure = "neither a drop nor the end of the drag";
        }
        return outcome;
    }
    outcome.dropped = true;
    outcome.dropAfterRelease =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - releasedAt);
    const uint32_t time = drop->data.data32[2];
    const auto finish = [&](bool done) {
        target.send(source, target.atom("XdndFinished"),
                    {target.window(), done ? 1u : 0u, done ? target.atom("XdndActionCopy") : 0u, 0, 0});
        // Taken in before this connection goes: a server drops the requests
        // of a closed connection that it has not processed yet.
        target.roundTrip();
    };
    // Asks for the data with the target's own patience.  A target that gives
    // up ends the drop as failed and still listens for a late answer.
    const auto ask = [&](xcb_atom_t format) -> std::optional<QByteArray> {
        target.request(format, time);
        if (const std::optional<std::optional<QByteArray>> data = target.answer(plan.answerPatience)) {
            return *data;
        }
        outcome.gaveUp = true;
        finish(false);
        const std::optional<std::optional<QByteArray>> late = target.answer(patience);
        outcome.lateAnswer = late.has_value();
        outcome.lateData = late.value_or(std::nullopt).value_or(QByteArray());
        return std::nullopt;
    };

    if (!plan.directSave) {
        outcome.fileList = ask(target.atom("text/uri-list")).value_or(QByteArray());
        if (!outcome.gaveUp) {
            finish(!outcome.fileList.isEmpty() && !plan.refuses);
        }
        return outcome;
    }

    // X Direct Save: read the offer, write the place, ask for the answer.
    outcome.offeredName = target.property(source, directSave).value_or("(none)");
    target.setProperty(source, directSave, target.atom("text/plain"), plan.place);
    const std::optional<QByteArray> answer = ask(directSave);
    outcome.offerWithdrawn = !target.property(source, directSave).has_value();
    if (outcome.gaveUp) {
        return outcome;
    }
    if (!answer || answer->size() != 1) {
        outcome.failure = "no one-letter answer";
    } else {
        outcome.answer = answer->front();
    }
    if (outcome.answer == 'F' && plan.fileListAfterF) {
        outcome.fileList = ask(target.atom("text/uri-list")).value_or(QByteArray());
    }
    if (!outcome.gaveUp) {
        finish(outcome.answer == 'S' || !outcome.fileList.isEmpty());
    }
    return outcome;
}

} // namespace loomia::test
