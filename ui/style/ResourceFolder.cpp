/*
 * Finds the resource folder once and keeps it in a function-local static. It is the installed
 * ../share/loomia/Resources beside the program when that directory exists, else the build-time
 * LOOMIA_BUILD_RESOURCES path. set() replaces it, and an empty value makes the next path() search
 * again.
 */
#include "ui/style/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace loomia {

namespace {

QString& chosen() {
    static QString folder;
    return folder;
}

QString found() {
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/loomia/Resources"));
    if (QFileInfo(installed).isDir()) {
        return QDir::cleanPath(installed);
    }
    return QStringLiteral(LOOMIA_BUILD_RESOURCES);
}

} // namespace

QString ResourceFolder::path() {
    if (chosen().isEmpty()) {
        chosen() = found();
    }
    return chosen();
}

QString ResourceFolder::images() {
    return QDir(path()).absoluteFilePath(QStringLiteral("images"));
}

void ResourceFolder::set(const QString& folder) {
    chosen() = folder;
}

} // namespace loomia
