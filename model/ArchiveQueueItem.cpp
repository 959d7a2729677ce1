/*
 * Maps each queue state to its German label and back again. queueStateFromRaw compares the label
 * of each of the five states in turn and gives nullopt for text that matches none of them.
 */
#include "model/ArchiveQueueItem.h"

#include <array>

namespace loomia {

std::string_view rawValue(ArchiveQueueItem::State state) {
    using State = ArchiveQueueItem::State;
    switch (state) {
    case State::waiting:
        return "Wartet";
    case State::running:
        return "Läuft";
    case State::completed:
        return "Fertig";
    case State::failed:
        return "Fehlgeschlagen";
    case State::cancelled:
        return "Abgebrochen";
    }
    // Reached only for a value outside the enum. The empty label matches no state.
    return "";
}

std::optional<ArchiveQueueItem::State> queueStateFromRaw(std::string_view raw) {
    using State = ArchiveQueueItem::State;
    for (State state :
         std::array{State::waiting, State::running, State::completed, State::failed, State::cancelled}) {
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace loomia
