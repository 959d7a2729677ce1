#pragma once

#include "engine/ArchiveAction.h"

#include <array>
#include <optional>
#include <string_view>

namespace loomia {

// The four work modes, in the order the sidebar lists them.  The raw value
// is the German title, which is also its key in the text table.
enum class Mode { pack, unpack, list, test };

inline constexpr std::array<Mode, 4> allModes{Mode::pack, Mode::unpack, Mode::list, Mode::test};

std::string_view rawValue(Mode mode);
// The mode is identified by its German title.
inline std::string_view id(Mode mode) {
    return rawValue(mode);
}
// Exact, case-sensitive match on the German title.
std::optional<Mode> modeFromRaw(std::string_view raw);
// Name of the mode's symbol.
std::string_view symbol(Mode mode);
// The action of the same name and position.
ArchiveAction archiveAction(Mode mode);

} // namespace loomia
