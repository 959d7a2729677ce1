/*
 * Builds a resource folder whose tools link to the build's, except the system tar. That tar is a
 * script that, before an extraction, appends its process id to a record pipe and sleeps, then runs
 * the real tar. started() reads that id back.
 */
#include "support/SlowTools.h"

#include "support/TempDir.h"

#include <string>

namespace loomia::test {

namespace fs = std::filesystem;

SlowTools::SlowTools(const fs::path& folder, int seconds)
    : folder_(folder), mark_(std::make_unique<RecordPipe>(folder / "slow-tar.pid")) {
    const fs::path build = LOOMIA_TEST_RESOURCES;
    for (const char* kind : {"x86_64", "shared", "system"}) {
        fs::create_directories(folder_ / "Tools" / kind);
        for (const auto& tool : fs::directory_iterator(build / "Tools" / kind)) {
            if (tool.path().filename() != "tar") {
                fs::create_symlink(tool.path(), folder_ / "Tools" / kind / tool.path().filename());
            }
        }
    }
    // Spaces around $* let " -x" match any argument starting with -x, the first included. exec
    // keeps the recorded id as the real tar's.
    tar_.emplace(folder_ / "Tools/system/tar",
                 "case \" $* \" in *\" -x\"*) echo $$ >> '" + mark_->path().string() + "'; sleep " +
                     std::to_string(seconds) + " ;; esac\nexec '" +
                     fs::canonical(build / "Tools/system/tar").string() + "' \"$@\"");
}

std::optional<pid_t> SlowTools::started() const {
    const std::string& text = mark_->text();
    // The last whole line.
    const std::size_t end = text.rfind('\n');
    // No newline, or a lone one at the start, means no whole line yet.
    if (end == std::string::npos || end == 0) {
        return std::nullopt;
    }
    // For "12\n34\n", end is 5 and before is 2, so the id is 34.
    const std::size_t before = text.rfind('\n', end - 1);
    return static_cast<pid_t>(std::stoi(text.substr(before == std::string::npos ? 0 : before + 1)));
}

} // namespace loomia::test
