#pragma once

class QAbstractButton;

namespace loomia {

// Return and Enter press `button` while it has the keyboard focus, as Space
// does.  Qt leaves these keys to a dialog's default button; in Loomia's
// windows a focused button answers them itself, before any shortcut of the
// window can take them.
void pressWithReturn(QAbstractButton& button);

} // namespace loomia
