// The updater's rules on their own: version order, which item a feed
// offers (or why none), the bars' fractions, the feed format, signatures,
// allowed addresses, unpacked trees, install folders, release manifests and
// the release tool.

#include "InstallFixture.h"

#include "updates/framework/DesktopIntegration.h"
#include "updates/framework/DownloadProgress.h"
#include "updates/framework/Ed25519.h"
#include "updates/framework/InstallLocation.h"
#include "updates/framework/ReleaseManifest.h"
#include "updates/framework/ReleaseUnpacker.h"
#include "updates/framework/StagingFolder.h"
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

// Registered so that a QTest column and QFETCH can carry std::optional<double>;
// downloadFraction_data needs it to express "length unknown" as an empty value rather than a
// number.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Builds an item with only the fields selection looks at. An empty architecture list and an empty
// glibc bound restrict nothing: the row "newer build of the same version" is offered with both
// left empty.
UpdateItem release(const QString& version, const QString& build, QStringList architectures = {},
                   const QString& glibc = {}) {
    UpdateItem item;
    item.version = version;
    item.build = build;
    item.architectures = std::move(architectures);
    item.minimumSystem = glibc;
    return item;
}

// The running install every selection row is judged against. The rows show it as version 1.4,
// build 27, on x86_64 with glibc 2.36: "1.4"/"27" is the same version, "2.40" is too new and
// "2.31" fits.
const HostVersion host{QStringLiteral("1.4"), QStringLiteral("27"), QStringLiteral("x86_64"),
                       QStringLiteral("2.36")};

} // namespace

class UpdateRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The order column is the sign of compareVersions(left, right). Parts compare as numbers, so
    // "1.10" is newer than "1.9" and "1.04" equals "1.4". A part past 64 bits still compares as
    // the larger number, and a numeric part beats a text part.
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
    // compareVersions may return any magnitude, so (r > 0) - (r < 0) reduces it to -1, 0 or 1.
    // Comparing with the arguments swapped must give the negated order, e.g. "9" against "27"
    // gives -1 and "27" against "9" gives 1.
    void versionsOrder() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        const int result = compareVersions(left, right);
        QCOMPARE((result > 0) - (result < 0), order);
        QCOMPARE((compareVersions(right, left) > 0) - (compareVersions(right, left) < 0), -order);
    }

    // The reason column is the NoUpdateReason as an int, used only when offered is empty. 0 means
    // the feed is empty, 1 the same version, 2 the installed one is newer, 3 nothing fits this
    // host. "same fits, newer does not" expects 3, not 1, so an unfit newer item decides the
    // reason. In "newest fitting wins", 1.7 is skipped for aarch64, and 1.6 needs only glibc 2.31
    // ≤ 2.36, so it beats 1.5.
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
    // selectUpdate returns a variant: either the item to offer or the reason none is offered. The
    // row decides which alternative must be held. The offered item is matched as "version/build",
    // e.g. "1.6/35".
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

    // The fraction is received / expected, capped at 1. 250 of 1000 gives 0.25, and 1700 of 1000
    // gives 1.0, not 1.7. An expected length of 0 means the length is unknown, and the fraction is
    // empty instead of a division by zero.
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

    // clampedFraction keeps the extraction bar inside [0, 1]: -0.5 becomes 0 and 1.7 becomes 1.
    // NaN becomes 0, since comparisons with NaN are all false and would otherwise pass it through.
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

    // Writes three items with updateFeed and reads them back with parseUpdateFeed; every field of
    // the full item must survive the round trip. The second item shows that a missing signature is
    // kept as empty rather than refusing the feed. The third shows that an information-only item
    // parses without an address or a length.
    void feedFormat() {
        UpdateItem full = release("1.5", "30", {"x86_64"}, "2.36");
        full.critical = true;
        full.informationUrl = QUrl("https://example.org/info");
        full.releaseNotesHtml = "<p>Neu</p>";
        full.downloadUrl = QUrl("https://example.org/Loomia-1.5.tar.xz");
        full.length = 1234;
        // 64 bytes, the signature size the Ed25519 checks below require (63 is refused). Here it
        // is only carried through the feed, never verified.
        full.signature = QByteArray(64, 'x');
        UpdateItem unsigned_ = full;
        unsigned_.build = "31";
        unsigned_.signature.clear();
        UpdateItem informationOnly = release("1.6", "32");
        informationOnly.informationOnly = true;

        const auto items = parseUpdateFeed(updateFeed({full, unsigned_, informationOnly}));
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
        // An empty items list is a readable feed with no items, not a failure; selection then
        // reports reason 0.
        const auto empty = parseUpdateFeed(R"({"items": []})");
        QVERIFY(empty && empty->isEmpty());
    }

    // A feed read halfway would offer what its author did not mean (a
    // release whose glibc bound went unread), or nothing while it says
    // "Kein neues Update": any item the reader does not fully understand
    // makes the whole feed unreadable, and the error names it.
    void brokenFeedsAreRefused_data() {
        // named is a piece of text the error message must contain, so each row also checks that
        // the error points at the offending field or item.
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("named");
        // Written with ' for " (moc reads no raw strings with braces).
        const auto json = [](QByteArray text) { return text.replace('\'', '"'); };
        // A minimal installable item. item() appends one extra field to it, so each of those rows
        // breaks exactly one field while everything else stays valid.
        const QByteArray good = "'version': '2.0', 'build': '20', 'url': 'https://example.org/r.tar.xz', "
                                "'length': 1234";
        const auto item = [&](const QByteArray& extra) {
            return json("{'items': [{" + good + extra + "}]}");
        };
        QTest::newRow("not JSON") << QByteArray("not json") << "JSON";
        QTest::newRow("a list") << QByteArray("[1, 2]") << "JSON";
        QTest::newRow("items not a list") << json("{'items': 3}") << "items";
        // Items are numbered from 1 in errors: the first item is "item 1", and the last row
        // expects "item 2".
        QTest::newRow("item not an object") << json("{'items': ['2.0']}") << "item 1";
        QTest::newRow("glibc bound a number") << item(", 'minimumGlibc': 9.99") << "minimumGlibc";
        QTest::newRow("critical a text") << item(", 'critical': 'true'") << "critical";
        QTest::newRow("information only a number") << item(", 'informationOnly': 1") << "informationOnly";
        QTest::newRow("architectures a text") << item(", 'architectures': 'x86_64'") << "architectures";
        QTest::newRow("architecture a number")
            << item(", 'architectures': ['x86_64', 64]") << "architectures";
        QTest::newRow("notes an object") << item(", 'releaseNotes': {'de': 'x'}") << "releaseNotes";
        QTest::newRow("address a number") << item(", 'informationUrl': 7") << "informationUrl";
        QTest::newRow("relative address") << item(", 'releaseNotesUrl': 'notes.html'") << "releaseNotesUrl";
        QTest::newRow("signature not base64") << item(", 'signature': '**'") << "signature";
        QTest::newRow("version a number")
            << json("{'items': [{'version': 2.0, 'build': '20'}]}") << "version";
        QTest::newRow("build missing") << json("{'items': [{'version': '2.0'}]}") << "build";
        // One character past the 64-character limit that feedReleaseTexts accepts.
        QTest::newRow("version of 65 characters")
            << json("{'items': [{'version': '" + QByteArray(65, '1') + "', 'build': '20'}]}") << "version";
        // The C++ "\\n" puts the JSON escape \n in the text, so the parsed build holds a real line
        // feed. informationOnly is set so that url and length are not required and only the build
        // can be the cause.
        QTest::newRow("build with a line feed")
            << json("{'items': [{'version': '2.0', 'build': '2\\n0', 'informationOnly': true}]}") << "build";
        // Without informationOnly, an item must carry both an address and a length; each of these
        // two rows leaves out one and expects it named.
        QTest::newRow("installable without address")
            << json("{'items': [{'version': '2.0', 'build': '20', 'length': 5}]}") << "url";
        QTest::newRow("installable without length")
            << json("{'items': [{'version': '2.0', 'build': '20', 'url': 'https://e.org/r'}]}") << "length";
        // The first item is valid, yet the broken second one still makes the whole feed
        // unreadable.
        QTest::newRow("second item broken")
            << json("{'items': [{" + good + "}, {'version': '3'}]}") << "item 2";
    }
    // On refusal, parseUpdateFeed returns an empty optional and fills the error text through the
    // pointer. The text is printed if the check fails.
    void brokenFeedsAreRefused() {
        QFETCH(QByteArray, feed);
        QFETCH(QString, named);
        QString error;
        QVERIFY(!parseUpdateFeed(feed, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    // Versions and builds are as long as a manifest's: 64 characters.
    void feedReleaseTexts() {
        // The boundary case: 64 characters are accepted, while the row "version of 65 characters"
        // is refused.
        const QString longest(64, QLatin1Char('9'));
        const auto items = parseUpdateFeed("{\"items\": [{\"version\": \"" + longest.toUtf8() +
                                           "\", \"build\": \"1\", \"informationOnly\": true}]}");
        QVERIFY(items);
        QCOMPARE(items->front().version, longest);
    }

    // A length is a whole byte count a double holds exactly; anything else
    // makes the feed unreadable instead of being converted.
    void feedLengths_data() {
        // 9007199254740992 is 2^53, the last point up to which a double holds every integer.
        // 1152921504606846976 is 2^60: a double holds it exactly, yet it is refused, so the bound
        // is 2^53 itself. Zero, a fraction, a negative number and a JSON string are refused too.
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<qint64>("read"); // 0: the feed is refused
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
    // A read of 0 marks a row whose feed must be refused; otherwise the parsed length must equal
    // it exactly.
    void feedLengths() {
        QFETCH(QByteArray, length);
        QFETCH(qint64, read);
        const auto items = parseUpdateFeed(R"({"items": [{"version": "2.0", "build": "20", )"
                                           R"("url": "https://example.org/r.tar.xz", "length": )" +
                                           length + "}]}");
        QCOMPARE(items.has_value(), read > 0);
        if (read > 0) {
            QCOMPARE(items->front().length, read);
        }
    }

    // The public key is 32 bytes, and ed25519PublicKey derives that same key back from the private
    // one. Verification fails for a changed byte, another key, a signature cut to 63 bytes or a
    // key cut to 31. Signing with a private key that is too short returns no value.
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
        // The file variant checks the same signature over a file's bytes; a missing file verifies
        // as false instead of failing some other way.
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
    // Builds a tree with bin/loomia, a link "here" pointing to ".", and the row's link.
    // findEscapingItem returns the release-relative path of the offending item, or an empty string
    // when nothing escapes.
    void unpackedTrees() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, escapes);
        QTemporaryDir folder;
        const QString root = folder.filePath("new");
        writeAll(root + "/bin/loomia", "program");
        QDir().mkpath(QFileInfo(root + "/" + link).absolutePath());
        // Created in every row so that "through a link to itself" can go through it. Pointing at
        // ".", it stays inside and escapes in no row.
        QVERIFY(::symlink(".", (root + "/here").toUtf8().constData()) == 0);
        QVERIFY(::symlink(target.toUtf8().constData(), (root + "/" + link).toUtf8().constData()) == 0);
        QCOMPARE(findEscapingItem(root), escapes ? link : QString());
    }

    // findEscapingItem reports more than links: a named pipe in bin is returned by its relative
    // path as well.
    void specialFilesAreRefused() {
        QTemporaryDir folder;
        writeAll(folder.filePath("bin/loomia"), "program");
        QVERIFY(::mkfifo(folder.filePath("bin/pipe").toUtf8().constData(), 0600) == 0);
        QCOMPARE(findEscapingItem(folder.path()), QString("bin/pipe"));
    }

    // detect takes the program's path. It returns the install root in canonical form and the
    // program relative to it as "bin/loomia". The helper from the build tree, a program in
    // /usr/bin and a file outside bin are refused. So is a second file in bin, and so is a folder
    // without the share/loomia/self-contained mark; removing the extra file makes the folder
    // accepted again.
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

    // load returns nothing when the file is absent. It succeeds with a feed address and a base64
    // public key. With the key alone and no feed, it returns nothing again.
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
        // Runs the release tool against a temporary folder. Each step below depends on files the
        // earlier steps left there: the key, the install folder and the archives.
        QTemporaryDir folder;
        // Runs the tool for up to 60 seconds and returns its exit code with its standard output.
        // Key generation prints the public key, and item prints the feed item JSON.
        const auto run = [](const QStringList& arguments) {
            QProcess process;
            process.start(QStringLiteral(LOOMIA_UPDATE_SIGN), arguments);
            process.waitForFinished(60000);
            return std::pair(process.exitCode(), process.readAllStandardOutput());
        };
        const auto [made, publicKey] = run({"keygen", folder.filePath("key")});
        QCOMPARE(made, 0);
        // The new key file must be unreadable for group and others.
        QCOMPARE(QFile(folder.filePath("key")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        // A second keygen onto the same file exits with 1, so an existing key is never
        // overwritten.
        QCOMPARE(run({"keygen", folder.filePath("key")}).first, 1);
        // public-key prints exactly what keygen printed, so the key read from the file matches the
        // one made.
        QCOMPARE(run({"public-key", folder.filePath("key")}).second, publicKey);

        // An install folder as the self-contained install step leaves it:
        // its manifest and a system tool link.
        const QString install = folder.filePath("install");
        // The program is executable for its owner only; pack must keep it as it is.
        writeAll(install + "/bin/loomia", "program");
        QFile::setPermissions(install + "/bin/loomia",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeAll(ReleaseManifest::fileIn(install), ReleaseManifest{"1.0", "10"}.toJson());
        writeAll(install + "/share/loomia/self-contained", "app.vantly.loomia\n");
        QDir().mkpath(install + "/share/loomia/Resources/Tools/shared");
        // The one link out of the tree that the escape rules allow, so pack has to accept it.
        QVERIFY(::symlink("/usr/bin/zstd",
                          (install + "/share/loomia/Resources/Tools/shared/zstd").toUtf8()) == 0);
        writeAll(folder.filePath("notes.html"), "<p>Neu</p>");
        // Lists release.json out of an archive with bsdtar, using the updater's own arguments, and
        // parses it. Missing or invalid output parses as an empty optional.
        const auto packedManifest = [&folder](const QString& archive) {
            QProcess bsdtar;
            bsdtar.start("bsdtar", releaseManifestArguments(folder.filePath(archive)));
            bsdtar.waitForFinished();
            return ReleaseManifest::parse(bsdtar.readAllStandardOutput());
        };

        // The folder's own manifest, or the one given, goes into the archive;
        // the feed item takes version and build from there.
        QCOMPARE(run({"pack", install, folder.filePath("same.tar.zst")}).first, 0);
        // Without --version and --build, the folder's own manifest, 1.0/10, is what goes into the
        // archive.
        QCOMPARE(packedManifest("same.tar.zst"), std::optional(ReleaseManifest{"1.0", "10"}));
        QCOMPARE(
            run({"pack", install, folder.filePath("release.tar.xz"), "--version", "2.0", "--build", "20"})
                .first,
            0);
        // Given --version and --build, the archive's manifest says 2.0/20. The next line shows the
        // folder's own file still says 1.0/10, so pack writes the given manifest only into the
        // archive.
        QCOMPARE(packedManifest("release.tar.xz"), std::optional(ReleaseManifest{"2.0", "20"}));
        QCOMPARE(ReleaseManifest::load(install), std::optional(ReleaseManifest{"1.0", "10"}));
        const auto [status, itemJson] =
            run({"item", folder.filePath("key"), folder.filePath("release.tar.xz"), "--version", "2.0",
                 "--build", "20", "--url", "https://example.org/r.tar.xz", "--critical", "--architecture",
                 "x86_64", "--release-notes-file", folder.filePath("notes.html")});
        // The item is wrapped in an items list so that the updater's own parser reads it. Its
        // length must equal the archive's size, and its signature must verify against the base64
        // key that keygen printed, trimmed of its line end.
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
        // Without --version and --build, item reads them from the archive's manifest: same.tar.zst
        // carries 1.0/10.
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
        // The first call exits with 1 because build 21 contradicts the archive's 20. This call
        // exits with 1 because a version without a build is half a release name.
        QCOMPARE(run({"pack", install, folder.filePath("half.tar.xz"), "--version", "2.0"}).first, 1);
        // A link to /etc escapes the tree, so pack refuses. The next check shows no archive is
        // left behind on refusal.
        QVERIFY(::symlink("/etc", (install + "/share/etc").toUtf8()) == 0);
        QCOMPARE(run({"pack", install, folder.filePath("escaping.tar.xz")}).first, 1);
        QVERIFY(!QFile::exists(folder.filePath("escaping.tar.xz")));
    }

    // What keeps a folder from running as a self-contained install (and so
    // from ever acknowledging an update) is named.
    void selfContainedReleases_data() {
        // change is a path to remove from a fresh install fixture, except bin/other-tool, which is
        // created. problem is the text the message must contain, and an empty value means no
        // problem.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("problem");
        QTest::newRow("as installed") << ""
                                      << "";
        QTest::newRow("no mark") << "share/loomia/self-contained"
                                 << "mark";
        QTest::newRow("another program in bin") << "bin/other-tool"
                                                << "bin folder";
        QTest::newRow("no program") << "bin/loomia"
                                    << "bin/loomia";
    }
    void selfContainedReleases() {
        QFETCH(QString, change);
        QFETCH(QString, problem);
        loomia::test::InstallFixture fixture;
        const QString path = fixture.root() + "/" + change;
        if (change == "bin/other-tool") {
            writeAll(path, "");
        } else if (!change.isEmpty()) {
            QVERIFY(QFile::remove(path));
        }
        // selfContainedProblem returns an empty string for a usable folder. contains("") is always
        // true, so the second check matters only for rows that expect a problem.
        const QString found = selfContainedProblem(fixture.root());
        QCOMPARE(found.isEmpty(), problem.isEmpty());
        QVERIFY2(found.contains(problem), qPrintable(found));
    }

    // The verbose listing's types and sizes give what unpacking takes.
    void releaseFootprints() {
        // Lines like a verbose bsdtar listing. One holds a name with spaces, and one a date shown
        // with a year instead of a time.
        const QList<QByteArray> listing = {
            "drwxr-xr-x  0 0      0           0 Dec 18 02:49 ./",
            "-rwxr-xr-x  0 0      0        5000 Dec 18 02:49 ./bin/loomia",
            "-rw-r--r--  0 0      0           1 Jan  1  1970 ./a name with spaces",
            "lrwxrwxrwx  0 0      0           0 Dec 18 02:49 ./link -> bin/loomia",
            "hrwxr-xr-x  0 0      0           0 Dec 18 02:49 ./hard link to ./bin/loomia"};
        // With 4096-byte blocks: the bytes are 5000 + 1, because the folder, the link and the hard
        // link add 0. The space is 4096 for the folder, 8192 for 5000 bytes rounded up, and 4096
        // for 1 byte. There are 5 items but 4 inodes, since the hard link shares the program's
        // inode.
        const ReleaseFootprint footprint = releaseFootprint(listing, 4096);
        QVERIFY(footprint.problem.isEmpty());
        QCOMPARE(footprint.items, 5);
        QCOMPARE(footprint.bytes, 5001);
        QCOMPARE(footprint.space, 4096 + 8192 + 4096);
        QCOMPARE(footprint.inodes, 4);
        for (const QByteArray& special :
             {QByteArray("prw-r--r--  0 0 0 0 Dec 18 02:49 ./pipe"),
              QByteArray("crw-r--r--  0 0 0 1,  3 Dec 18 02:49 ./null"),
              QByteArray("-rw-r--r--  0 0 0 many Dec 18 02:49 ./x"), QByteArray("garbage")}) {
            // A pipe, a character device, a size that is not a number and an unreadable line each
            // set a problem instead of being counted.
            QVERIFY2(!releaseFootprint({special}, 4096).problem.isEmpty(), special.constData());
        }
    }

    // The launcher of a release packed elsewhere names the install folder
    // after the update exactly as the install step would have written it.
    void launcherFollowsTheInstall_data() {
        QTest::addColumn<QString>("packed");
        QTest::addColumn<QString>("installed");
        QTest::newRow("plain paths") << "/build/Loomia"
                                     << "/home/anna/Programme/Loomia";
        QTest::newRow("reserved characters") << "/tmp/pack folder"
                                             << "/home/anna/My \"Apps\" $HOME `x` 100% (new)/Loomia";
        QTest::newRow("same folder") << "/opt/Loomia"
                                     << "/opt/Loomia";
    }
    // Runs the install step's CMake launcher script in -P mode with a DESTDIR for each prefix and
    // returns where that launcher landed. pointLauncherAt rewrites the launcher packed for one
    // prefix to name installed/bin/loomia. The result must match, text for text, what the script
    // writes when installing straight into the installed prefix. The row with quotes, $,
    // backquotes, % and parentheses exercises the quoting, and "same folder" checks that rewriting
    // to the same path changes nothing.
    void launcherFollowsTheInstall() {
        QFETCH(QString, packed);
        QFETCH(QString, installed);
        QTemporaryDir folder;
        // The install step's own rule, run for both prefixes.
        const auto launcherFor = [&folder](const QString& prefix, const QString& into) {
            QProcess cmake;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("DESTDIR", folder.filePath(into));
            cmake.setProcessEnvironment(environment);
            cmake.start(QStringLiteral(LOOMIA_CMAKE),
                        {"-DLOOMIA_LAUNCHER_SOURCE=" LOOMIA_SOURCE_DIR
                         "/resources/linux/app.vantly.loomia.desktop",
                         "-DLOOMIA_INSTALL_PREFIX=" + prefix, "-P",
                         LOOMIA_SOURCE_DIR "/cmake/LoomiaInstallLauncher.cmake"});
            cmake.waitForFinished();
            return folder.filePath(into) + prefix;
        };
        const QString release = launcherFor(packed, "release");
        const QString expected = launcherFor(installed, "expected");
        QString error;
        QVERIFY(pointLauncherAt(release, installed + "/bin/loomia", error));
        QCOMPARE(QString::fromUtf8(loomia::test::readAll(launcherIn(release))),
                 QString::fromUtf8(loomia::test::readAll(launcherIn(expected))));
        // If CMake failed, both launchers would be missing and read as equal empty texts; this
        // line makes sure a real Exec line was written.
        QVERIFY(loomia::test::readAll(launcherIn(expected)).contains("\nExec="));
    }

    // A backslash (which CMake's paths cannot carry) is escaped twice in Exec
    // (quoting, then the file's strings) and once in TryExec.
    void launcherBackslashes() {
        // The C++ literal holds a single backslash. In Exec, quoting doubles it and the desktop
        // file's string escaping doubles it again, giving four inside quotes. TryExec gets only
        // the string escaping, giving two. A path without reserved characters stays unquoted.
        QCOMPARE(launcherExecProgram("/opt/a\\b/bin/loomia"), QString("\"/opt/a\\\\\\\\b/bin/loomia\""));
        QCOMPARE(launcherTryExecValue("/opt/a\\b/bin/loomia"), QString("/opt/a\\\\b/bin/loomia"));
        QCOMPARE(launcherExecProgram("/opt/Loomia/bin/loomia"), QString("/opt/Loomia/bin/loomia"));
    }

    // Staging beside an install folder is private only where no other user
    // can change the folder it is in.
    void foldersOthersCanWrite_data() {
        // mode is applied to a temporary folder. 0757 lets others write. 01777 counts as writable
        // by others even with the sticky bit, which only protects each user's entries.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("othersCanWrite");
        QTest::newRow("private") << 0700 << false;
        QTest::newRow("readable by all") << 0755 << false;
        QTest::newRow("shared and sticky") << 01777 << true;
        QTest::newRow("writable by all") << 0757 << true;
    }
    void foldersOthersCanWrite() {
        QFETCH(int, mode);
        QFETCH(bool, othersCanWrite);
        QTemporaryDir folder;
        QVERIFY(::chmod(folder.path().toUtf8().constData(), static_cast<mode_t>(mode)) == 0);
        QCOMPARE(loomia::updates::othersCanWrite(folder.path().toStdString()), othersCanWrite);
    }

    // A group-writable folder counts as shared unless the group is this
    // user's own; one owned by another user always does.
    void foldersOfOthers() {
        // chown to other owners and groups needs root, so the test is skipped otherwise.
        if (::geteuid() != 0) {
            QSKIP("changing a folder's owner or group needs root");
        }
        QTemporaryDir folder;
        const QByteArray path = folder.path().toUtf8();
        QVERIFY(::chmod(path.constData(), 0775) == 0);
        // With mode 0775 and owned by root and group 0, the group can write. The folder counts as
        // shared exactly when this process's effective group is not 0. With group 12345 it is
        // shared. With mode 0755 and owner 12345, only another user can write, and that too
        // counts.
        QVERIFY(::chown(path.constData(), 0, 0) == 0);
        QCOMPARE(loomia::updates::othersCanWrite(path.toStdString()), ::getegid() != 0);
        QVERIFY(::chown(path.constData(), 0, 12345) == 0);
        QVERIFY(loomia::updates::othersCanWrite(path.toStdString()));
        QVERIFY(::chmod(path.constData(), 0755) == 0);
        QVERIFY(::chown(path.constData(), 12345, 12345) == 0);
        QVERIFY(loomia::updates::othersCanWrite(path.toStdString()));
    }

    // A manifest is valid only as a JSON object whose version and build are strings. They must be
    // non-empty, free of control characters and at most 64 characters long. A numeric build, a
    // missing build and an array are refused.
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

// Runs the slots in order with a QCoreApplication, so no display is needed for these checks.
QTEST_GUILESS_MAIN(UpdateRulesTest)
#include "UpdateRulesTest.moc"
