// Stands in for Loomia in a throw-away install folder: at launch it
// acknowledges an installed update (and removes abandoned staging folders)
// as Loomia does, and notes each launch in
// "launches.txt" beside the install folder: "<version>", "<version>
// acknowledged", "<version> failed" when the release is marked to exit
// before it acknowledges, "<version> silent" when it is marked to keep
// running without acknowledging.

#include "updates/framework/InstallSwap.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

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
    if (std::filesystem::exists(root / "share/loomia/stay-silent")) {
        launches << version << " silent" << std::endl;
        ::pause();
        return 0;
    }
    const bool acknowledged = loomia::updates::acknowledgeInstalledUpdate(root);
    launches << version << (acknowledged ? " acknowledged" : "") << "\n";
    return 0;
}
