#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

struct OpenPanelOptions {
    std::string title;
    std::string prompt;  // the confirm button
    std::string message; // a line above the file list
    // What the panel offers, for its type filter when it takes files and
    // folders together (the dialog would call them folders).
    std::string itemsName;
    bool chooseFiles = true;
    bool chooseFolders = false;
    bool multiple = false;
    bool createFolders = false;
    std::optional<std::filesystem::path> startFolder;
};

struct SavePanelOptions {
    std::string title;
    std::string prompt;
    std::string proposedName;
    bool plainTextOnly = false;
    bool createFolders = true;
    std::optional<std::filesystem::path> startFolder;
};

// The open and save panels, run modally.  None when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::vector<std::filesystem::path>> open(const OpenPanelOptions& options) = 0;
    virtual std::optional<std::filesystem::path> save(const SavePanelOptions& options) = 0;
};

} // namespace loomia
