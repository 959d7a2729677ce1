#include "ui/style/FileIcons.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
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
    // One icon per type: a list of thousands of photos asks for the same
    // one again and again, and the fallbacks are read from files.
    static QHash<QString, QIcon> known;
    const QString key = (isDirectory ? QStringLiteral("/") : QString()) + type.name();
    auto found = known.constFind(key);
    if (found == known.constEnd()) {
        found = known.insert(key, themed(type, isDirectory));
    }
    return *found;
}

} // namespace loomia
