// Stands in for Loomia in a throw-away install folder: at launch it
// acknowledges an installed update as Loomia does, and notes each launch in
// "launches.txt" beside the install folder ("<version>", "<version>
// acknowledged", or "<version> failed" when the release is marked to fail
// before it acknowledges).

#include "updates/framework/InstallSwap.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main() {
    const std::filesystem::path root =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
    std::ifstream versionFile(root / "share/loomia/version.txt");
    const std::string version((std::istreambuf_iterator<char>(versionFile)),
                              std::istreambuf_iterator<char>());
    std::ofstream launches(root.parent_path() / "launches.txt", std::ios::app);
    if (std::filesystem::exists(root / "share/loomia/fail-start")) {
        launches << version << " failed\n";
        return 3;
    }
    const bool acknowledged = loomia::updates::acknowledgeInstalledUpdate(root);
    launches << version << (acknowledged ? " acknowledged" : "") << "\n";
    return 0;
}
