#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <string>

namespace loomia::test {

// What a drop onto XdndTestTarget should do.
struct XdndDropPlan {
    QPoint press;     // where the drag starts (global)
    QRect target;     // where the target's window lies (global)
    QByteArray place; // the URI written back for X Direct Save
    // After the answer "F", ask for text/uri-list as a file manager would.
    bool fileListAfterF = true;
    // Take part in X Direct Save.  Without it the target asks only for
    // text/uri-list once the drop arrives, as Thunar and Dolphin do.
    bool directSave = true;
    // How long the target waits for data it asked for before it gives up
    // and ends the drop as failed, as GTK and Qt targets do after a time of
    // their own.  It then still listens for a late answer.
    std::chrono::milliseconds answerPatience{60000};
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
};

// A drop target of its own on the X server in DISPLAY, on its own
// connection, that also moves the pointer there (XTest): presses at
// plan.press, waits for the drag to begin, moves onto its window, drops and
// runs X Direct Save or asks for the file list as file managers do.  Blocks;
// run it off the thread whose event loop runs the drag.
XdndDropOutcome dropWithDirectSave(const XdndDropPlan& plan);

} // namespace loomia::test
