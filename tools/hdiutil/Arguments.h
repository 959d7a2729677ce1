#pragma once

#include "tools/toolsupport/ToolError.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace loomia::tools::hdiutil {

// The command lines this stand-in answers, and nothing more:
//   create -srcfolder FOLDER -format UDZO -volname NAME IMAGE
//   makehybrid -iso -joliet -o IMAGE FOLDER
//   attach -readonly -nobrowse -noautoopen -mountpoint FOLDER IMAGE
//   detach FOLDER
// Options may come in any order before or after the one path operand.

struct CreateCommand {
    std::filesystem::path sourceFolder;
    std::string volumeName; // empty: the source folder's name
    std::filesystem::path image;
};

struct MakeHybridCommand {
    std::filesystem::path image;
    std::filesystem::path sourceFolder;
};

struct AttachCommand {
    std::filesystem::path mountPoint;
    std::filesystem::path image;
};

struct DetachCommand {
    std::filesystem::path mountPoint;
};

using Command = std::variant<CreateCommand, MakeHybridCommand, AttachCommand, DetachCommand>;

// Throws UsageError for an unknown verb or option, a missing value or a
// missing or surplus operand.
Command parseArguments(const std::vector<std::string>& arguments);

extern const char* const usageText;

} // namespace loomia::tools::hdiutil
