#include "platform/qt/QtDesktopServices.h"

#include "platform/qt/StartupId.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace loomia {

namespace {
QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}
} // namespace

bool QtDesktopServices::reveal(const std::filesystem::path& item) {
    return revealAll(std::vector{item});
}

bool QtDesktopServices::revealAll(const std::vector<std::filesystem::path>& items) {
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
        // With a startup id the file manager's window comes to the front.
        const QDBusMessage reply = fileManager.call("ShowItems", urls, newStartupId());
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    return openFolder(first->parent_path());
}

bool QtDesktopServices::openFolder(const std::filesystem::path& folder) {
    // The desktop's opener, given a startup id it hands on, brings the
    // window to the front.  The id goes into the child's environment only:
    // changing our own would race with the threads that start tools.
    const QString id = newStartupId();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (id.isEmpty() || opener.isEmpty()) {
        return QDesktopServices::openUrl(fileUrl(folder));
    }
    QProcess process;
    process.setProgram(opener);
    process.setArguments({fileUrl(folder).toString()});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), id);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace loomia
