#pragma once

#include "engine/ArchiveRequest.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia::test {

inline ArchiveRequest packRequest(ArchiveFormat format, std::vector<std::filesystem::path> files,
                                  std::optional<std::filesystem::path> destination, std::string password = {},
                                  std::optional<std::string> volume = std::nullopt, int compression = 3) {
    return ArchiveRequest{
        ArchiveAction::pack, format,     std::move(files), std::move(destination), std::move(password),
        std::move(volume),   compression};
}

inline ArchiveRequest readRequest(ArchiveAction action, const std::filesystem::path& archive,
                                  std::optional<std::filesystem::path> destination = std::nullopt,
                                  std::string password = {}) {
    return ArchiveRequest{
        action, ArchiveFormat::rar, {archive}, std::move(destination), std::move(password), std::nullopt, 3};
}

} // namespace loomia::test
