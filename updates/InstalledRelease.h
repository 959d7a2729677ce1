#pragma once

#include <QString>

namespace loomia {

// The running release as the updater compares it and the update windows
// show it ("Loomia 1.4 (Build 27)"): in a self-contained install folder the
// release manifest there (share/loomia/release.json, which came signed with
// the release), otherwise the project version and the build number the
// build was configured with (LOOMIA_BUILD_NUMBER).
QString installedVersion();
QString installedBuild();

} // namespace loomia
