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
    return reveal(std::vector{item});
}

bool QtDesktopServices::reveal(const std::vector<std::filesystem::path>& items) {
    QStringList urls;
    const std::filesystem::path* first = nullptr;
    for (const std::filesystem::path& item : items) {
        std::error_code error;
        if (std::filesystem::exists(item, error)) {
            urls << fileUrl(item).toString();
            first = first ? first : &item;
        }
    }
    if (!first) {
        return false;
    }
    QDBusInterface fileManager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1", QDBusConnection::sessionBus());
    if (fileManager.isValid()) {
        const QDBusMessage reply = fileManager.call("ShowItems", urls, QString());
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    return openFolder(first->parent_path());
}

bool QtDesktopServices::openFolder(const std::filesystem::path& folder) {
    return QDesktopServices::openUrl(fileUrl(folder));
}

} // namespace loomia
