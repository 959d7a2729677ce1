#pragma once

class QAbstractButton;

namespace loomia {

// Screen readers work a checkable control with its "toggle" action, which
// Qt carries out by flipping the checked state without a click, so the
// control's click handler (the one that writes the setting) never hears of
// it.  A control marked here is toggled by a click instead, as with the
// mouse or the keyboard.
void toggleByClick(QAbstractButton& button);

} // namespace loomia
