#pragma once

#include "engine/ArchiveEngine.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// One tool run: the tool, its arguments in order, and how it is run.
struct ToolCall {
    std::filesystem::path tool;
    std::vector<std::string> arguments;
    RunOptions options;
};

// The level the 7-Zip tool and the compressors get for a request's
// compression: 1 stays 1, 5 becomes 9, anything else (normally 3) 5.
int packLevel(int compression);

// A RAR pack where no RAR packer is installed.
inline constexpr std::string_view rarMissingMessage =
    "RAR-Archive können nur erstellt werden, wenn das Programm „rar“ installiert ist (Debian-Paket „rar“ aus "
    "non-free).";

// A TAR pack during which selected files were removed.
inline constexpr std::string_view vanishedInputsMessage =
    "Ausgewählte Dateien wurden während des Packens entfernt. Das Archiv wurde nicht erstellt.";

// The command lines of the packers, one per format family.  `inputs` are the
// "./"-relative paths below `root`.
ToolCall rarPackCall(const ArchiveEngine& engine, const ArchiveRequest& request,
                     const std::filesystem::path& root, const std::vector<std::string>& inputs);
// `excluded`: paths relative to root that 7-Zip must leave out.
ToolCall sevenPackCall(const ArchiveEngine& engine, const ArchiveRequest& request,
                       const std::filesystem::path& root, const std::vector<std::string>& inputs,
                       const std::vector<std::string>& excluded);
// AAR, DMG and ISO: the image tool run on the staging folder.
ToolCall imagePackCall(const ArchiveEngine& engine, ArchiveFormat format,
                       const std::filesystem::path& staging, const std::filesystem::path& destination);
// The stream formats: the compressor run on the temporary TAR.
ToolCall streamPackCall(const ArchiveEngine& engine, ArchiveFormat format, int level,
                        const std::filesystem::path& destination, const std::filesystem::path& tar);

} // namespace loomia
