#pragma once

#include <QString>

namespace loomia {

// The application's resource folder (Tools, Licenses, images).  Installed,
// it is ../share/loomia/Resources beside the program; in the build tree it
// is the build's resource folder.  Tests and tools may set another one
// before first use.
struct ResourceFolder {
    static QString path();
    static QString images();
    static void set(const QString& folder);
};

} // namespace loomia
