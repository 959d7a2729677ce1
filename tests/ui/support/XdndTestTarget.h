#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <functional>
#include <string>

namespace loomia::test {

// When a drop target asks for the file list, as the file managers do.
enum class TargetStyle {
    // Only once the drop has arrived; it takes every position (pcmanfm-qt,
    // and this target's X Direct Save).
    asksAtDrop,
    // As soon as the pointer moves over it, and it refuses the drop until
    // the list has come; leaving it forgets the list; the drop asks again
    // (Thunar: GTK).
    asksWhileHovering,
    // At every move and at the drop, taking every position (Dolphin: Qt).
    asksAtEveryMove,
};

// What a drop onto XdndTestTarget should do.
struct XdndDropPlan {
    QPoint press;     // where the drag starts (global)
    QRect target;     // where the target's window lies (global)
    QByteArray place; // the URI written back for X Direct Save
    // After the answer "F", ask for text/uri-list as a file manager would.
    bool fileListAfterF = true;
    // Take part in X Direct Save.  Without it the target asks only for
    // text/uri-list, as Thunar and Dolphin do.
    bool directSave = true;
    TargetStyle style = TargetStyle::asksAtDrop;
    // How long the target waits for data it asked for after the drop before
    // it gives up and ends the drop as failed, as GTK and Qt targets do
    // after a time of their own.  It then still listens for a late answer.
    std::chrono::milliseconds answerPatience{60000};
    // How long the pointer rests on the target before the button goes up,
    // at least; and, when given, until this holds (asked on the target's
    // thread).
    std::chrono::milliseconds hover{300};
    std::function<bool()> letGoWhen;
    // Refuses the drop whatever it is given (a folder it may not write).
    bool refuses = false;
};

// What the target saw.
struct XdndDropOutcome {
    std::string failure; // empty when the exchange ran to its end
    bool offeredDirectSave = false;
    QByteArray offeredName;
    char answer = 0;
    // The source had removed its XdndDirectSave0 property once it answered.
    bool offerWithdrawn = false;
    QByteArray fileList;
    // The data did not come within answerPatience.
    bool gaveUp = false;
    // After giving up: the source did answer later, and what it sent.
    bool lateAnswer = false;
    QByteArray lateData;
    // The drop came (otherwise the source left: the drag was cancelled).
    bool dropped = false;
    // Asks for the file list before the drop that were answered empty.
    int refusedBeforeDrop = 0;
    // Left and entered again after the button went up.
    bool reentered = false;
    // From the button going up to the drop.
    std::chrono::milliseconds dropAfterRelease{0};
};

// A drop target of its own on the X server in DISPLAY, on its own
// connection, that also moves the pointer there (XTest): presses at
// plan.press, waits for the drag to begin, moves onto its window, rests,
// lets go and answers the source as plan.style says, then runs X Direct
// Save or asks for the file list as file managers do.  Blocks; run it off
// the thread whose event loop runs the drag.
XdndDropOutcome dropWithDirectSave(const XdndDropPlan& plan);

} // namespace loomia::test
