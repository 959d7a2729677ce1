#pragma once

#include <QCoreApplication>

namespace loomia::test {

// Lets the model's announcements reach the views: a binding reports once
// per event-loop turn, and a view's refresh may post work of its own.
inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace loomia::test
