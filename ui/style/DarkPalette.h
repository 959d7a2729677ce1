#pragma once

#include <QPalette>

namespace loomia {

// The dark colour scheme the whole interface draws in: light text and
// controls on dark surfaces, whatever the desktop's own scheme.
QPalette darkPalette();

} // namespace loomia
