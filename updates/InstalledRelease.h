#pragma once

#include "updates/framework/InstallLocation.h"

#include <QString>

#include <optional>

namespace loomia {

// The self-contained install folder this program runs from, if it runs
// from one; found once, since an update replaces the folder only after the
// program ends.
const std::optional<updates::InstallLocation>& thisInstallLocation();

// The running release as the updater compares it and the update windows
// show it ("Loomia 1.4 (Build 27)"): in a self-contained install folder the
// release manifest there (share/loomia/release.json, which came signed with
// the release), otherwise the project version and the build number the
// build was configured with (LOOMIA_BUILD_NUMBER).
QString installedVersion();
QString installedBuild();

} // namespace loomia
