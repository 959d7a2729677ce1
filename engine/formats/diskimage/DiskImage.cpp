#include "engine/formats/ReadSteps.h"
#include "engine/formats/tar/SpecialFileRefusals.h"
#include "engine/process/ChildProcess.h"
#include "engine/process/RunningTool.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace loomia {

void copyDiskImage(ArchiveEngine& engine, const std::filesystem::path& archive,
                   const std::filesystem::path& target, const std::filesystem::path& scratch) {
    // In the read's own folder: when extracting, on the target's file
    // system, where the volume needs its space anyway.
    const std::filesystem::path mountPoint = scratch / "Abbild";
    if (::mkdirat(engine.toolFolder(), mountPoint.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("Ordner kann nicht angelegt werden", mountPoint,
                                                std::error_code(errno, std::generic_category()));
    }
    // Device nodes, pipes and sockets in the image are left out and logged,
    // as every extraction does (the disk-image tool names them the way the
    // system TAR does).
    SpecialFileRefusals refusals("hdiutil: ");
    RunOptions attach;
    attach.outputFilter = &refusals;
    engine.run(engine.systemTool(SystemTool::hdiutil),
               {"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mountPoint.string(),
                archive.string()},
               attach);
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
    // so the process is neither refused nor recorded for cancel().  It runs
    // where the attach did, with the application's environment and its
    // output to the null device.
    try {
        SpawnOptions options = toolSpawnOptions(*this);
        options.environment.clear();
        options.pipeOutput = false;
        ChildProcess process(systemTool(SystemTool::hdiutil), {"detach", mountPoint.string()}, options);
        process.reap();
    } catch (const std::system_error&) {
        // A tool that cannot start has nothing to eject.
    }
}

} // namespace loomia
