/*
 * Finds the self-contained install folder the program runs from and its release manifest, each
 * once per process. The installed version and build come from the manifest or, without one, from
 * the compiled-in version and build number.
 */
#include "updates/InstalledRelease.h"

#include "model/OrbVersion.h"
#include "updates/framework/InstallLocation.h"
#include "updates/framework/ReleaseManifest.h"

#include <QCoreApplication>

#include <optional>

#ifndef LOOMIA_BUILD_NUMBER
// Used when the build defines no build number.
#define LOOMIA_BUILD_NUMBER "1"
#endif

namespace loomia {

const std::optional<updates::InstallLocation>& thisInstallLocation() {
    static const std::optional<updates::InstallLocation> location =
        []() -> std::optional<updates::InstallLocation> {
        // Called before the application object exists, this caches no location for the rest of the
        // process.
        if (QCoreApplication::instance() == nullptr) {
            return std::nullopt;
        }
        return updates::InstallLocation::detect(QCoreApplication::applicationFilePath());
    }();
    return location;
}

namespace {

// The manifest of the self-contained install folder this program runs
// from, read once: an update replaces the folder only after the program ends.
const std::optional<updates::ReleaseManifest>& installedManifest() {
    static const std::optional<updates::ReleaseManifest> manifest =
        []() -> std::optional<updates::ReleaseManifest> {
        const auto& location = thisInstallLocation();
        return location ? updates::ReleaseManifest::load(location->root) : std::nullopt;
    }();
    return manifest;
}

} // namespace

QString installedVersion() {
    const auto& manifest = installedManifest();
    // Manifest and fallback are never mixed: without a manifest, both version and build come from
    // compiled-in values.
    return manifest ? manifest->version : QString::fromStdString(OrbVersion::current());
}

QString installedBuild() {
    const auto& manifest = installedManifest();
    return manifest ? manifest->build : QStringLiteral(LOOMIA_BUILD_NUMBER);
}

} // namespace loomia
