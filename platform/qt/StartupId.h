#pragma once

#include <QString>

namespace loomia {

// A startup notification id for a program Loomia asks to show something
// ("<name>-<pid>-<n>_TIME<server time>").  The desktop lets the window it
// opens take the focus only when the id carries a time at least as late
// as the user's last input; an empty id opens it behind Loomia.  Empty
// where the display is not X11.
QString newStartupId();

} // namespace loomia
