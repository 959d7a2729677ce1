#include "platform/qt/QtTrash.h"
#include "engine/ArchiveFailure.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

// The desktop Trash behind the model's recycle function: the item is moved
// into the freedesktop Trash, and a failure is reported, never turned into
// a deletion.
class QtTrashTest : public QObject {
    Q_OBJECT

private slots:
    void movesIntoTheTrashAndReportsWhatCannotMove() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const std::filesystem::path base = home.path().toStdString();
        // The Trash of the "home" folder lies on the same file system as the item.
        qputenv("HOME", QByteArray::fromStdString(base.string()));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((base / "data").string()));
        std::filesystem::create_directories(base / "data");
        const std::filesystem::path item = base / "Bericht.txt";
        std::ofstream(item) << "Inhalt";

        loomia::moveToDesktopTrash(item);
        QVERIFY(!std::filesystem::exists(item));
        QVERIFY(std::filesystem::exists(base / "data" / "Trash" / "files" / "Bericht.txt"));

        QVERIFY_THROWS_EXCEPTION(loomia::ArchiveFailure, loomia::moveToDesktopTrash(base / "fehlt.txt"));
    }
};

QTEST_GUILESS_MAIN(QtTrashTest)
#include "QtTrashTest.moc"
