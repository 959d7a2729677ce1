// The updater's rules on their own: version order, which item a feed
// offers (or why none), the bars' fractions, the feed format, signatures,
// allowed addresses, unpacked trees, install folders, release manifests and
// the release tool.

#include "InstallFixture.h"

#include "updates/framework/DownloadProgress.h"
#include "updates/framework/Ed25519.h"
#include "updates/framework/InstallLocation.h"
#include "updates/framework/ReleaseManifest.h"
#include "updates/framework/ReleaseUnpacker.h"
#include "updates/framework/UpdateFeed.h"
#include "updates/framework/UpdateFetch.h"
#include "updates/framework/UpdateSelection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace loomia::updates;
using loomia::test::writeAll;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

UpdateItem release(const QString& version, const QString& build, QStringList architectures = {},
                   const QString& glibc = {}) {
    UpdateItem item;
    item.version = version;
    item.build = build;
    item.architectures = std::move(architectures);
    item.minimumSystem = glibc;
    return item;
}

const HostVersion host{QStringLiteral("1.4"), QStringLiteral("27"), QStringLiteral("x86_64"),
                       QStringLiteral("2.36")};

} // namespace

class UpdateRulesTest : public QObject {
    Q_OBJECT

private slots:
    void versionsOrder_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << "1.4"
                               << "1.4" << 0;
        QTest::newRow("numbers, not text") << "1.10"
                                           << "1.9" << 1;
        QTest::newRow("longer is newer") << "1.9.1"
                                         << "1.9" << 1;
        QTest::newRow("leading zeros") << "1.04"
                                       << "1.4" << 0;
        QTest::newRow("number beats text") << "1.0"
                                           << "1.beta" << 1;
        QTest::newRow("huge numbers") << "1.123456789012345678901"
                                      << "1.99" << 1;
        QTest::newRow("builds") << "9"
                                << "27" << -1;
    }
    void versionsOrder() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        const int result = compareVersions(left, right);
        QCOMPARE((result > 0) - (result < 0), order);
        QCOMPARE((compareVersions(right, left) > 0) - (compareVersions(right, left) < 0), -order);
    }

    void selection_data() {
        QTest::addColumn<QList<UpdateItem>>("items");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<int>("reason");
        QTest::newRow("nothing offered") << QList<UpdateItem>{} << "" << 0;
        QTest::newRow("same version") << QList{release("1.4", "27")} << "" << 1;
        QTest::newRow("installed is newer") << QList{release("1.3", "20"), release("1.4", "26")} << "" << 2;
        QTest::newRow("newer, other architecture") << QList{release("1.5", "30", {"aarch64"})} << "" << 3;
        QTest::newRow("newer, newer glibc") << QList{release("1.5", "30", {}, "2.40")} << "" << 3;
        QTest::newRow("same fits, newer does not")
            << QList{release("1.4", "27"), release("1.5", "30", {"aarch64"})} << "" << 3;
        QTest::newRow("older and unfit only") << QList{release("1.0", "1", {"aarch64"})} << "" << 3;
        QTest::newRow("newer build of the same version") << QList{release("1.4", "28")} << "1.4/28" << -1;
        QTest::newRow("newest fitting wins")
            << QList{release("1.5", "30", {"x86_64"}), release("1.7", "40", {"aarch64"}),
                     release("1.6", "35", {}, "2.31")}
            << "1.6/35" << -1;
    }
    void selection() {
        QFETCH(QList<UpdateItem>, items);
        QFETCH(QString, offered);
        QFETCH(int, reason);
        const UpdateSelection selection = selectUpdate(items, host);
        if (offered.isEmpty()) {
            QVERIFY(std::holds_alternative<NoUpdateReason>(selection));
            QCOMPARE(static_cast<int>(std::get<NoUpdateReason>(selection)), reason);
        } else {
            QVERIFY(std::holds_alternative<UpdateItem>(selection));
            const UpdateItem& item = std::get<UpdateItem>(selection);
            QCOMPARE(item.version + "/" + item.build, offered);
        }
    }

    void downloadFraction_data() {
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<quint64>("received");
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::newRow("a quarter") << quint64(1000) << quint64(250) << std::optional(0.25);
        QTest::newRow("all") << quint64(1000) << quint64(1000) << std::optional(1.0);
        QTest::newRow("more than expected") << quint64(1000) << quint64(1700) << std::optional(1.0);
        QTest::newRow("length unknown") << quint64(0) << quint64(250) << std::optional<double>();
    }
    void downloadFraction() {
        QFETCH(quint64, expected);
        QFETCH(quint64, received);
        QFETCH(std::optional<double>, fraction);
        QCOMPARE((DownloadProgress{expected, received}.fraction()), fraction);
    }

    void extractionFraction_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("shown");
        QTest::newRow("below") << -0.5 << 0.0;
        QTest::newRow("above") << 1.7 << 1.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
        QTest::newRow("inside") << 0.3 << 0.3;
    }
    void extractionFraction() {
        QFETCH(double, value);
        QFETCH(double, shown);
        QCOMPARE(clampedFraction(value), shown);
    }

    void feedFormat() {
        UpdateItem full = release("1.5", "30", {"x86_64"}, "2.36");
        full.critical = true;
        full.informationUrl = QUrl("https://example.org/info");
        full.releaseNotesHtml = "<p>Neu</p>";
        full.downloadUrl = QUrl("https://example.org/Loomia-1.5.tar.xz");
        full.length = 1234;
        full.signature = QByteArray(64, 'x');
        UpdateItem unsigned_ = full;
        unsigned_.build = "31";
        unsigned_.signature.clear();
        UpdateItem informationOnly = release("1.6", "32");
        informationOnly.informationOnly = true;
        const UpdateItem withoutDownload = release("1.7", "33");

        const auto items = parseUpdateFeed(updateFeed({full, unsigned_, informationOnly, withoutDownload}));
        QVERIFY(items);
        QCOMPARE(items->size(), 3);
        const UpdateItem& read = items->at(0);
        QCOMPARE(read.version, full.version);
        QVERIFY(read.critical);
        QCOMPARE(read.informationUrl, full.informationUrl);
        QCOMPARE(read.releaseNotesHtml, full.releaseNotesHtml);
        QCOMPARE(read.downloadUrl, full.downloadUrl);
        QCOMPARE(read.length, full.length);
        QCOMPARE(read.signature, full.signature);
        QCOMPARE(read.architectures, full.architectures);
        QCOMPARE(read.minimumSystem, full.minimumSystem);
        QVERIFY(items->at(1).signature.isEmpty());
        QVERIFY(items->at(2).informationOnly);

        QVERIFY(!parseUpdateFeed("not json"));
        QVERIFY(!parseUpdateFeed("[1, 2]"));
        QVERIFY(!parseUpdateFeed("{\"items\": 3}"));
    }

    // A length is a whole byte count a double holds exactly; anything else
    // makes the item invalid instead of being converted.
    void feedLengths_data() {
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<qint64>("read"); // 0: the item is invalid
        QTest::newRow("plain") << QByteArray("123456") << qint64(123456);
        QTest::newRow("largest exact") << QByteArray("9007199254740992") << qint64(9007199254740992);
        QTest::newRow("beyond exact") << QByteArray("1152921504606846976") << qint64(0);
        QTest::newRow("beyond 64 bits") << QByteArray("1e19") << qint64(0);
        QTest::newRow("huge") << QByteArray("1e300") << qint64(0);
        QTest::newRow("huge negative") << QByteArray("-1e300") << qint64(0);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(0);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("text") << QByteArray("\"123\"") << qint64(0);
    }
    void feedLengths() {
        QFETCH(QByteArray, length);
        QFETCH(qint64, read);
        const auto items = parseUpdateFeed(R"({"items": [{"version": "2.0", "build": "20", )"
                                           R"("url": "https://example.org/r.tar.xz", "length": )" +
                                           length + "}]}");
        QVERIFY(items);
        QCOMPARE(items->size(), read > 0 ? 1 : 0);
        if (read > 0) {
            QCOMPARE(items->front().length, read);
        }
    }

    void signatures() {
        const Ed25519KeyPair pair = generateEd25519KeyPair();
        const Ed25519KeyPair other = generateEd25519KeyPair();
        QCOMPARE(pair.publicKey.size(), 32);
        QCOMPARE(ed25519PublicKey(pair.privateKey), std::optional(pair.publicKey));
        const QByteArray message = "release archive bytes";
        const QByteArray signature = signEd25519(pair.privateKey, message).value();
        QVERIFY(verifyEd25519(pair.publicKey, signature, message.constData(), message.size()));
        QByteArray changed = message;
        changed[0] = 'R';
        QVERIFY(!verifyEd25519(pair.publicKey, signature, changed.constData(), changed.size()));
        QVERIFY(!verifyEd25519(other.publicKey, signature, message.constData(), message.size()));
        QVERIFY(!verifyEd25519(pair.publicKey, signature.left(63), message.constData(), message.size()));
        QVERIFY(!verifyEd25519(pair.publicKey.left(31), signature, message.constData(), message.size()));
        QVERIFY(!signEd25519("short", message));

        QTemporaryDir folder;
        writeAll(folder.filePath("archive"), message);
        QVERIFY(verifyEd25519File(pair.publicKey, signature, folder.filePath("archive")));
        QVERIFY(!verifyEd25519File(pair.publicKey, signature, folder.filePath("missing")));
    }

    void allowedAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example.org/feed.json" << true;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/feed.json" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080/feed.json" << true;
        QTest::newRow("http localhost") << "http://localhost/feed.json" << true;
        QTest::newRow("http elsewhere") << "http://updates.example.org/feed.json" << false;
        QTest::newRow("http private net") << "http://192.168.1.2/feed.json" << false;
        QTest::newRow("file") << "file:///tmp/feed.json" << false;
        QTest::newRow("ftp") << "ftp://updates.example.org/feed.json" << false;
        QTest::newRow("empty") << "" << false;
    }
    void allowedAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isAllowedUpdateUrl(QUrl(url)), allowed);
    }

    // Links must stay inside the unpacked release, also through other links.
    void unpackedTrees_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("escapes");
        QTest::newRow("inside") << "share/link"
                                << "../bin/loomia" << false;
        QTest::newRow("folder inside") << "lib"
                                       << "share" << false;
        QTest::newRow("up and out") << "share/link"
                                    << "../../outside" << true;
        QTest::newRow("absolute") << "link"
                                  << "/etc/passwd" << true;
        QTest::newRow("through a link to itself") << "up"
                                                  << "here/../outside" << true;
        QTest::newRow("dangling outside") << "share/gone"
                                          << "../missing/../../x" << true;
        // The install step links the system tools it uses, and only those may leave.
        const QString tools = "share/loomia/Resources/Tools/";
        QTest::newRow("system tool") << tools + "shared/zstd"
                                     << "/usr/bin/zstd" << false;
        QTest::newRow("system tool, not installed yet") << tools + "x86_64/rar"
                                                        << "/usr/local/bin/rar" << false;
        QTest::newRow("tool link to a file") << tools + "shared/zstd"
                                             << "/etc/passwd" << true;
        QTest::newRow("tool link with a detour") << tools + "shared/zstd"
                                                 << "/usr/bin/../../etc/shadow" << true;
        QTest::newRow("tool link to a folder") << tools + "shared/zstd"
                                               << "/usr/bin/" << true;
        QTest::newRow("tool link too shallow") << tools + "zstd"
                                               << "/usr/bin/zstd" << true;
        QTest::newRow("tool link too deep") << tools + "shared/more/zstd"
                                            << "/usr/bin/zstd" << true;
        QTest::newRow("system program elsewhere") << "bin/zstd"
                                                  << "/usr/bin/zstd" << true;
    }
    void unpackedTrees() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, escapes);
        QTemporaryDir folder;
        const QString root = folder.filePath("new");
        writeAll(root + "/bin/loomia", "program");
        QDir().mkpath(QFileInfo(root + "/" + link).absolutePath());
        QVERIFY(::symlink(".", (root + "/here").toUtf8().constData()) == 0);
        QVERIFY(::symlink(target.toUtf8().constData(), (root + "/" + link).toUtf8().constData()) == 0);
        QCOMPARE(findEscapingItem(root), escapes ? link : QString());
    }

    void specialFilesAreRefused() {
        QTemporaryDir folder;
        writeAll(folder.filePath("bin/loomia"), "program");
        QVERIFY(::mkfifo(folder.filePath("bin/pipe").toUtf8().constData(), 0600) == 0);
        QCOMPARE(findEscapingItem(folder.path()), QString("bin/pipe"));
    }

    void installFolders() {
        loomia::test::InstallFixture fixture;
        const QString program = fixture.root() + "/bin/loomia";
        const auto found = InstallLocation::detect(program);
        QVERIFY(found);
        QCOMPARE(found->root, QDir(fixture.root()).canonicalPath());
        QCOMPARE(found->program, QString("bin/loomia"));

        // The build tree, a shared prefix, a program outside bin.
        QVERIFY(!InstallLocation::detect(QStringLiteral(LOOMIA_UPDATE_HELPER)));
        QVERIFY(!InstallLocation::detect("/usr/bin/bsdtar"));
        QVERIFY(!InstallLocation::detect(fixture.root() + "/share/loomia/version.txt"));

        // Another program in bin: the folder is not Loomia's alone.
        writeAll(fixture.root() + "/bin/other-tool", "");
        QVERIFY(!InstallLocation::detect(program));
        QFile::remove(fixture.root() + "/bin/other-tool");
        QVERIFY(InstallLocation::detect(program));

        // Without the install step's mark.
        QFile::remove(fixture.root() + "/share/loomia/self-contained");
        QVERIFY(!InstallLocation::detect(program));
    }

    void configuration() {
        QTemporaryDir folder;
        const QString file = UpdaterConfiguration::fileIn(folder.path());
        QVERIFY(!UpdaterConfiguration::load(file));
        const QByteArray key(32, '\x07');
        writeAll(file, "{\"feed\": \"https://updates.example.org/feed.json\", \"publicKey\": \"" +
                           key.toBase64() + "\"}");
        const auto read = UpdaterConfiguration::load(file);
        QVERIFY(read);
        QCOMPARE(read->feedUrl, QUrl("https://updates.example.org/feed.json"));
        QCOMPARE(read->publicKey, key);
        writeAll(file, "{\"publicKey\": \"" + key.toBase64() + "\"}");
        QVERIFY(!UpdaterConfiguration::load(file));
    }

    // The release tool's key, archive and feed item are what the updater accepts.
    void signingTool() {
        QTemporaryDir folder;
        const auto run = [](const QStringList& arguments) {
            QProcess process;
            process.start(QStringLiteral(LOOMIA_UPDATE_SIGN), arguments);
            process.waitForFinished(60000);
            return std::pair(process.exitCode(), process.readAllStandardOutput());
        };
        const auto [made, publicKey] = run({"keygen", folder.filePath("key")});
        QCOMPARE(made, 0);
        QCOMPARE(QFile(folder.filePath("key")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QCOMPARE(run({"keygen", folder.filePath("key")}).first, 1);
        QCOMPARE(run({"public-key", folder.filePath("key")}).second, publicKey);

        // An install folder as the self-contained install step leaves it:
        // its manifest and a system tool link.
        const QString install = folder.filePath("install");
        writeAll(install + "/bin/loomia", "program");
        QFile::setPermissions(install + "/bin/loomia",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeAll(ReleaseManifest::fileIn(install), ReleaseManifest{"1.0", "10"}.toJson());
        QDir().mkpath(install + "/share/loomia/Resources/Tools/shared");
        QVERIFY(::symlink("/usr/bin/zstd",
                          (install + "/share/loomia/Resources/Tools/shared/zstd").toUtf8()) == 0);
        writeAll(folder.filePath("notes.html"), "<p>Neu</p>");
        const auto packedManifest = [&folder](const QString& archive) {
            QProcess bsdtar;
            bsdtar.start("bsdtar", releaseManifestArguments(folder.filePath(archive)));
            bsdtar.waitForFinished();
            return ReleaseManifest::parse(bsdtar.readAllStandardOutput());
        };

        // The folder's own manifest, or the one given, goes into the archive;
        // the feed item takes version and build from there.
        QCOMPARE(run({"pack", install, folder.filePath("same.tar.zst")}).first, 0);
        QCOMPARE(packedManifest("same.tar.zst"), std::optional(ReleaseManifest{"1.0", "10"}));
        QCOMPARE(
            run({"pack", install, folder.filePath("release.tar.xz"), "--version", "2.0", "--build", "20"})
                .first,
            0);
        QCOMPARE(packedManifest("release.tar.xz"), std::optional(ReleaseManifest{"2.0", "20"}));
        QCOMPARE(ReleaseManifest::load(install), std::optional(ReleaseManifest{"1.0", "10"}));
        const auto [status, itemJson] =
            run({"item", folder.filePath("key"), folder.filePath("release.tar.xz"), "--version", "2.0",
                 "--build", "20", "--url", "https://example.org/r.tar.xz", "--critical", "--architecture",
                 "x86_64", "--release-notes-file", folder.filePath("notes.html")});
        QCOMPARE(status, 0);
        const auto items = parseUpdateFeed("{\"items\": [" + itemJson + "]}");
        QVERIFY(items && items->size() == 1);
        const UpdateItem& item = items->front();
        QCOMPARE(item.version, QString("2.0"));
        QCOMPARE(item.build, QString("20"));
        QVERIFY(item.critical);
        QCOMPARE(item.releaseNotesHtml, QString("<p>Neu</p>"));
        QCOMPARE(item.length, QFileInfo(folder.filePath("release.tar.xz")).size());
        QVERIFY(verifyEd25519File(QByteArray::fromBase64(publicKey.trimmed()), item.signature,
                                  folder.filePath("release.tar.xz")));
        const auto [fromManifest, plainJson] =
            run({"item", folder.filePath("key"), folder.filePath("same.tar.zst"), "--url",
                 "https://example.org/s"});
        QCOMPARE(fromManifest, 0);
        const auto plain = parseUpdateFeed("{\"items\": [" + plainJson + "]}");
        QVERIFY(plain && plain->size() == 1);
        QCOMPARE(plain->front().version, QString("1.0"));
        QCOMPARE(plain->front().build, QString("10"));

        // An item that contradicts its archive, half a release name, and a
        // folder the updater would refuse.
        QCOMPARE(run({"item", folder.filePath("key"), folder.filePath("release.tar.xz"), "--build", "21",
                      "--url", "https://example.org/r.tar.xz"})
                     .first,
                 1);
        QCOMPARE(run({"pack", install, folder.filePath("half.tar.xz"), "--version", "2.0"}).first, 1);
        QVERIFY(::symlink("/etc", (install + "/share/etc").toUtf8()) == 0);
        QCOMPARE(run({"pack", install, folder.filePath("escaping.tar.xz")}).first, 1);
        QVERIFY(!QFile::exists(folder.filePath("escaping.tar.xz")));
    }

    void releaseManifests_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << QByteArray(R"({"version": "1.5", "build": "30"})") << true;
        QTest::newRow("no build") << QByteArray(R"({"version": "1.5"})") << false;
        QTest::newRow("build a number") << QByteArray(R"({"version": "1.5", "build": 30})") << false;
        QTest::newRow("empty version") << QByteArray(R"({"version": "", "build": "30"})") << false;
        QTest::newRow("control character") << QByteArray(R"({"version": "1.5\n", "build": "30"})") << false;
        QTest::newRow("too long") << (R"({"version": ")" + QByteArray(65, '1') + R"(", "build": "30"})")
                                  << false;
        QTest::newRow("not an object") << QByteArray(R"(["1.5", "30"])") << false;
    }
    void releaseManifests() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QCOMPARE(ReleaseManifest::parse(json).has_value(), valid);
    }
};

QTEST_GUILESS_MAIN(UpdateRulesTest)
#include "UpdateRulesTest.moc"
