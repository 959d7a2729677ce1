/*
 * Maps each work mode to its German title, symbol name and archive action, and maps back from a
 * title by scanning allModes.
 */
#include "model/Mode.h"

namespace loomia {

std::string_view rawValue(Mode mode) {
    switch (mode) {
    case Mode::pack:
        return "Packen";
    case Mode::unpack:
        return "Entpacken";
    case Mode::list:
        return "Inhalt anzeigen";
    case Mode::test:
        return "Archiv prüfen";
    }
    // Reached only for a value outside the four enumerators; this empty title matches no mode in
    // modeFromRaw.
    return "";
}

std::optional<Mode> modeFromRaw(std::string_view raw) {
    for (Mode mode : allModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string_view symbol(Mode mode) {
    switch (mode) {
    case Mode::pack:
        return "archivebox";
    case Mode::unpack:
        return "tray.and.arrow.down";
    case Mode::list:
        return "list.bullet.rectangle";
    case Mode::test:
        return "checkmark.shield";
    }
    // Likewise empty for an out-of-range mode.
    return "";
}

ArchiveAction archiveAction(Mode mode) {
    switch (mode) {
    case Mode::pack:
        return ArchiveAction::pack;
    case Mode::unpack:
        return ArchiveAction::unpack;
    case Mode::list:
        return ArchiveAction::list;
    case Mode::test:
        return ArchiveAction::test;
    }
    // An out-of-range mode falls back to pack.
    return ArchiveAction::pack;
}

} // namespace loomia
