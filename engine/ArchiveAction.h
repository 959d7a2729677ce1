/*
 * Maps each ArchiveAction to its lowercase name and back; archiveActionFromRaw inverts rawValue,
 * and any other text yields no action.
 */
#pragma once

#include <optional>
#include <string_view>

namespace loomia {

// What a request does; the model's modes map onto it by position.
enum class ArchiveAction { pack, unpack, list, test };

constexpr std::string_view rawValue(ArchiveAction action) {
    switch (action) {
    case ArchiveAction::pack:
        return "pack";
    case ArchiveAction::unpack:
        return "unpack";
    case ArchiveAction::list:
        return "list";
    case ArchiveAction::test:
        return "test";
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return "";
}

// Case-sensitive: "unpack" gives ArchiveAction::unpack, "Unpack" gives nullopt.
constexpr std::optional<ArchiveAction> archiveActionFromRaw(std::string_view raw) {
    for (ArchiveAction action :
         {ArchiveAction::pack, ArchiveAction::unpack, ArchiveAction::list, ArchiveAction::test}) {
        if (rawValue(action) == raw) {
            return action;
        }
    }
    return std::nullopt;
}

} // namespace loomia
