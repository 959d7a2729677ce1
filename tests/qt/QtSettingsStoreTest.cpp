/*
 * Tests QtSettingsStore. Booleans, strings and byte arrays each read back only through the getter
 * of their own type. Values survive into a new store on the same file, and removed keys stay gone.
 * initTestCase points XDG_CONFIG_HOME at a temporary folder before any store is made, so the
 * default store writes its file there.
 */
#include "platform/qt/QtSettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class QtSettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // QSettings resolves its folders on first use: point it at the test folder first.
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    }

    void valuesKeepTheirTypeWithinOneStore() {
        loomia::QtSettingsStore store(dir.filePath("typed.ini"));
        QVERIFY(!store.has("showMenuBar"));
        // A missing key gives an empty optional, not false.
        QVERIFY(!store.boolean("showMenuBar"));
        QVERIFY(!store.string("interfaceLanguage"));
        store.set("showMenuBar", false);
        store.set("interfaceLanguage", "en");
        // The bytes include 0 and 0xff, so both ends of the byte range must come back unchanged.
        store.set("packDestinationBookmark", loomia::SettingsBytes{0, 1, 0xff});
        QVERIFY(store.has("showMenuBar"));
        QCOMPARE(store.boolean("showMenuBar"), std::optional<bool>(false));
        QCOMPARE(store.string("interfaceLanguage"), std::optional<std::string>("en"));
        // A string value is returned by neither the boolean nor the bytes getter.
        QVERIFY(!store.boolean("interfaceLanguage"));
        QVERIFY(!store.bytes("interfaceLanguage"));
        QCOMPARE(store.bytes("packDestinationBookmark"), std::optional(loomia::SettingsBytes{0, 1, 0xff}));
        QVERIFY(!store.string("packDestinationBookmark"));
    }

    void valuesSurviveANewStore() {
        const QString file = dir.filePath("kept.ini");
        {
            loomia::QtSettingsStore store(file);
            store.set("closeAfterPacking", true);
            // A space and non-ASCII letters in a string value.
            store.set("packDestinationPath", "/home/u/Archive äö");
            // A zero byte in the middle of the bytes.
            store.set("packDestinationBookmark", loomia::SettingsBytes{'a', 0, 'b'});
            store.set("gone", true);
            store.remove("gone");
        }
        loomia::QtSettingsStore store(file);
        QCOMPARE(store.boolean("closeAfterPacking"), std::optional<bool>(true));
        QCOMPARE(store.string("packDestinationPath"), std::optional<std::string>("/home/u/Archive äö"));
        QCOMPARE(store.bytes("packDestinationBookmark"), std::optional(loomia::SettingsBytes{'a', 0, 'b'}));
        QVERIFY(!store.has("gone"));
    }

    void theDefaultStoreIsLoomiaLoomia() {
        {
            loomia::QtSettingsStore store;
            store.set("interfaceLanguage", "en");
        }
        // With no file argument, the store writes Loomia/Loomia.conf under the config folder set
        // in initTestCase.
        QVERIFY(QFileInfo::exists(dir.filePath("config/Loomia/Loomia.conf")));
        loomia::QtSettingsStore again;
        QCOMPARE(again.string("interfaceLanguage"), std::optional<std::string>("en"));
    }
};

QTEST_GUILESS_MAIN(QtSettingsStoreTest)
#include "QtSettingsStoreTest.moc"
