#include "ui/style/FileIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace loomia {

namespace {

QIcon themed(const QMimeType& type, bool isDirectory) {
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) {
        icon = QIcon::fromTheme(type.genericIconName());
    }
    if (icon.isNull()) {
        icon = QApplication::style()->standardIcon(isDirectory ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    return icon;
}

} // namespace

QIcon fileIcon(const QString& path) {
    const QFileInfo info(path);
    const bool isDirectory = info.isDir();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    return themed(type, isDirectory);
}

} // namespace loomia
