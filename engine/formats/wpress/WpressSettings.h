#pragma once

#include <string_view>

namespace loomia {

// Whether a backup's settings file ("package.json") declares compression or
// encryption that the plain reader cannot undo.  Only a well-formed JSON
// object is examined; anything else declares nothing.
bool wpressSettingsDeclareExtras(std::string_view json);

} // namespace loomia
