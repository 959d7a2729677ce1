#include "support/SlowTools.h"

#include "support/TempDir.h"

#include <string>

namespace loomia::test {

namespace fs = std::filesystem;

SlowTools::SlowTools(const fs::path& folder, int seconds) : folder_(folder), mark_(folder / "slow-tar.pid") {
    const fs::path build = LOOMIA_TEST_RESOURCES;
    for (const char* kind : {"x86_64", "shared", "system"}) {
        fs::create_directories(folder_ / "Tools" / kind);
        for (const auto& tool : fs::directory_iterator(build / "Tools" / kind)) {
            if (tool.path().filename() != "tar") {
                fs::create_symlink(tool.path(), folder_ / "Tools" / kind / tool.path().filename());
            }
        }
    }
    tar_.emplace(folder_ / "Tools/system/tar",
                 "case \" $* \" in *\" -x\"*) echo $$ > '" + mark_.string() + "'; sleep " +
                     std::to_string(seconds) + " ;; esac\nexec '" +
                     fs::canonical(build / "Tools/system/tar").string() + "' \"$@\"");
}

std::optional<pid_t> SlowTools::started() const {
    if (!fs::exists(mark_)) {
        return std::nullopt;
    }
    const std::string text = readFile(mark_);
    if (text.empty()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(std::stoi(text));
}

} // namespace loomia::test
