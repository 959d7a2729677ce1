#include "updates/framework/InstallSwap.h"

#include "engine/files/WorkFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace loomia::updates {

namespace {

constexpr const char* markerName = ".loomia-update-installed";

bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to, std::string& message) {
    if (std::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    message = "cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
    return false;
}

bool writeMarker(const InstallPlan& plan, std::string& message) {
    std::ofstream out(installedMarker(plan.installFolder), std::ios::binary | std::ios::trunc);
    out << plan.staging.string();
    out.close();
    if (!out) {
        message = "cannot write " + installedMarker(plan.installFolder).string();
        return false;
    }
    return true;
}

// Only a staging folder beside the install folder may be removed.
bool isStagingBeside(const std::filesystem::path& staging, const std::filesystem::path& installFolder) {
    const std::string name = staging.filename().string();
    return staging.is_absolute() && staging.parent_path() == installFolder.parent_path() &&
           name.size() > stagingPrefix.size() && name.starts_with(stagingPrefix) &&
           name.find('/') == std::string::npos;
}

} // namespace

std::filesystem::path installedMarker(const std::filesystem::path& installFolder) {
    return installFolder / markerName;
}

SwapOutcome swapInstallFolder(const InstallPlan& plan, std::string& message) {
    if (!renamePath(plan.installFolder, plan.oldRelease(), message)) {
        return SwapOutcome::nothingChanged;
    }
    if (renamePath(plan.newRelease(), plan.installFolder, message) && writeMarker(plan, message)) {
        return SwapOutcome::swapped;
    }
    std::string restoreMessage;
    if (std::filesystem::exists(plan.installFolder)) {
        if (!restoreOldRelease(plan, restoreMessage)) {
            message += "; " + restoreMessage;
            return SwapOutcome::broken;
        }
        return SwapOutcome::rolledBack;
    }
    if (!renamePath(plan.oldRelease(), plan.installFolder, restoreMessage)) {
        message += "; " + restoreMessage;
        return SwapOutcome::broken;
    }
    return SwapOutcome::rolledBack;
}

bool restoreOldRelease(const InstallPlan& plan, std::string& message) {
    return renamePath(plan.installFolder, plan.failedRelease(), message) &&
           renamePath(plan.oldRelease(), plan.installFolder, message);
}

bool claimInstalledMarker(const std::filesystem::path& installFolder, const std::string& claim) {
    const std::filesystem::path marker = installedMarker(installFolder);
    std::filesystem::path claimed = marker;
    claimed += "." + claim;
    return std::rename(marker.c_str(), claimed.c_str()) == 0;
}

bool acknowledgeInstalledUpdate(const std::filesystem::path& installFolder) {
    if (!claimInstalledMarker(installFolder, "ack")) {
        return false;
    }
    std::filesystem::path claimed = installedMarker(installFolder);
    claimed += ".ack";
    std::ifstream in(claimed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ignored;
    std::filesystem::remove(claimed, ignored);
    const std::filesystem::path staging(text);
    if (isStagingBeside(staging, installFolder)) {
        removeWorkTree(staging);
    }
    return true;
}

} // namespace loomia::updates
