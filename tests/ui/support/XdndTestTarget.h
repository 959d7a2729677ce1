#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <string>

namespace loomia::test {

// What a drop onto XdndTestTarget should do.
struct XdndDropPlan {
    QPoint press;     // where the drag starts (global)
    QRect target;     // where the target's window lies (global)
    QByteArray place; // the URI written back for X Direct Save
    // After the answer "F", ask for text/uri-list as a file manager would.
    bool fileListAfterF = true;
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
};

// A drop target of its own on the X server in DISPLAY, on its own
// connection, that also moves the pointer there (XTest): presses at
// plan.press, waits for the drag to begin, moves onto its window, drops and
// runs X Direct Save as file managers do.  Blocks; run it off the thread
// whose event loop runs the drag.
XdndDropOutcome dropWithDirectSave(const XdndDropPlan& plan);

} // namespace loomia::test
