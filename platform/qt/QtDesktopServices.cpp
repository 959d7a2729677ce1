#include "platform/qt/QtDesktopServices.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QUrl>

namespace loomia {

namespace {
QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}
} // namespace

bool QtDesktopServices::reveal(const std::filesystem::path& item) {
    std::error_code error;
    if (!std::filesystem::exists(item, error)) {
        return false;
    }
    QDBusInterface fileManager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", QDBusConnection::sessionBus());
    if (fileManager.isValid()) {
        const QDBusMessage reply =
            fileManager.call("ShowItems", QStringList{fileUrl(item).toString()}, QString());
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    return openFolder(item.parent_path());
}

bool QtDesktopServices::openFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(fileUrl(folder));
}

} // namespace loomia
