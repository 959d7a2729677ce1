// "Show in file manager" on an X server of the test's own, with a stand-in
// file manager on a private session bus: the request carries a startup id
// with the X server's time, which lets the file manager's window come to
// the front instead of opening behind Loomia.
#include "platform/qt/QtDesktopServices.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace loomia;

namespace {

constexpr int skipped = 77;

class FakeFileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList uris;
    QString startupId;

public Q_SLOTS:
    void ShowItems(const QStringList& items, const QString& id) {
        uris = items;
        startupId = id;
    }
};

// The time an id carries; 0 when it carries none.
qulonglong idTime(const QString& id) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^loomia-\\d+-\\d+_TIME(\\d+)$")).match(id);
    return match.hasMatch() ? match.captured(1).toULongLong() : 0;
}

} // namespace

class RevealX11Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFileManagerIsAskedWithAStartupIdOfNow() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus (run under dbus-run-session)");
        FakeFileManager manager;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QTemporaryDir dir;
        const QString item = dir.filePath(QStringLiteral("archive.zip"));
        QFile(item).open(QIODevice::WriteOnly);

        QtDesktopServices desktop;
        QVERIFY(desktop.reveal(item.toStdString()));
        QCOMPARE(manager.uris, QStringList{QUrl::fromLocalFile(item).toString()});
        const qulonglong first = idTime(manager.startupId);
        QVERIFY2(first > 0, qPrintable(manager.startupId));
        const QString firstId = manager.startupId;
        QTest::qWait(20);
        QVERIFY(desktop.reveal(item.toStdString()));
        QVERIFY(manager.startupId != firstId);
        QVERIFY(idTime(manager.startupId) >= first + 10);
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    }
};

int main(int argc, char** argv) {
    const test::PrivateXServer server;
    if (server.display().empty()) {
        std::puts("SKIP: Xvfb is not installed or did not start");
        return skipped;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Loomia"));
    RevealX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "RevealX11Test.moc"
