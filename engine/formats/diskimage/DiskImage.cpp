#include "engine/files/WorkFolder.h"
#include "engine/formats/ReadSteps.h"
#include "engine/process/ChildProcess.h"

namespace loomia {

namespace {

// Output to the null device and the environment unchanged.
SpawnOptions quietSpawn() {
    SpawnOptions options;
    options.pipeOutput = false;
    return options;
}

} // namespace

void copyDiskImage(ArchiveEngine& engine, const std::filesystem::path& archive,
                   const std::filesystem::path& target, const std::filesystem::path& temp) {
    const std::filesystem::path mountPoint = temp / "Abbild";
    makeWorkSubfolder(mountPoint);
    engine.run(engine.systemTool(SystemTool::hdiutil),
               {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mountPoint.string(),
                archive.string()});
    try {
        engine.run(engine.systemTool(SystemTool::ditto), {mountPoint.string(), target.string()});
    } catch (...) {
        engine.detach(mountPoint);
        throw;
    }
    engine.detach(mountPoint);
}

void ArchiveEngine::detach(const std::filesystem::path& mountPoint) {
    // Not through run(): a cancelled engine must still eject what it mounted,
    // so the process is neither refused nor recorded for cancel().
    try {
        ChildProcess process(systemTool(SystemTool::hdiutil), {"detach", mountPoint.string()}, quietSpawn());
        process.reap();
    } catch (const std::system_error&) {
        // A tool that cannot start has nothing to eject.
    }
}

} // namespace loomia
