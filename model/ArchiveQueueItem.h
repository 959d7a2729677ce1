#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// One archive's job in the model's queue.  Lists tell items apart by id;
// the record has no equality of its own.
struct ArchiveQueueItem {
    // The raw value is the German label the queue lists translate.
    enum class State { waiting, running, completed, failed, cancelled };

    // The position of the item's request in the run, counted from 0.
    std::int64_t id;
    // The first file of the item's request.
    std::filesystem::path archive;
    State state = State::waiting;
    std::optional<std::filesystem::path> output{};
    // The failure or cancellation message of this job (German).
    std::optional<std::string> message{};
};

std::string_view rawValue(ArchiveQueueItem::State state);
// Exact, case-sensitive match on the German label.
std::optional<ArchiveQueueItem::State> queueStateFromRaw(std::string_view raw);

} // namespace loomia
