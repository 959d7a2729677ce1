#pragma once

#include "engine/ArchiveEngine.h"
#include "engine/files/TemporaryFolder.h"
#include "engine/process/FileDescriptor.h"
#include "engine/process/WriteWatch.h"

#include <filesystem>
#include <string_view>

namespace loomia {

// The tools' temporary folder inside their workspace.
inline constexpr std::string_view toolTemporaryName = "Zwischendateien";

// The workspace in `folder` (open and private to the read; now at `path`,
// known to the user as `shown`): makes the tools' temporary folder in it and
// finds out whether they can be confined to it.  startHere: the tools start
// in it.  Throws std::filesystem::filesystem_error naming `shown`.
ToolWorkspace toolWorkspaceIn(int folder, const std::filesystem::path& path,
                              const std::filesystem::path& shown, bool startHere);

// A read that keeps nothing (a listing, a test, the password probe): its
// tools work in a fresh work folder of their own and can change nothing
// else, for the scope's lifetime; what they write there must leave the disk
// usable.
class ReadingScope {
public:
    explicit ReadingScope(ArchiveEngine& engine);
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

    const TemporaryFolder& temp() const { return temp_; }

private:
    TemporaryFolder temp_;
    FileDescriptor folder_;
    WriteWatch watch_;
    ToolScope scope_;
};

} // namespace loomia
