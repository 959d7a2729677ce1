#include "updates/InstalledRelease.h"

#include "model/OrbVersion.h"

#ifndef LOOMIA_BUILD_NUMBER
#define LOOMIA_BUILD_NUMBER "1"
#endif

namespace loomia {

QString installedVersion() {
    return QString::fromStdString(OrbVersion::current());
}

QString installedBuild() {
    return QStringLiteral(LOOMIA_BUILD_NUMBER);
}

} // namespace loomia
