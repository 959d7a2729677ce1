#pragma once

class QMessageBox;

namespace loomia {

// Gives a warning box the look of an alert: its text as a bold title, the
// informative text under it in the body font, both wrapped at a width that
// reads as lines, not as a column of single words (a box sized to its
// longest word comes out about 230 points wide, narrower than its own
// window title).  Call it once the texts are set.
void giveAlertLook(QMessageBox& box);

} // namespace loomia
