// Dragging entries out of the browser with the real engine on archives the
// test makes: the refusals, the private folder, links that lead out of the
// extraction, folders copied whole, and a drop that reads the file list.
#include "PreviewModel.h"
#include "engine/ArchiveFailure.h"
#include "model/ArchiveDragFolders.h"
#include "model/ArchivePromiseExport.h"
#include "platform/qt/XdndDirectSave.h"
#include "support/DragFolders.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/SlowTools.h"
#include "support/TempDir.h"
#include "ui/browser/ArchiveBrowserTable.h"
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/browser/ArchiveDragData.h"
#include "ui/browser/DropCopyWatcher.h"
#include "ui/main/ArchiveContentsPanel.h"
#include "ui/main/ContentView.h"

#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

// Root of the test resources, passed as the tool folder to every export; initTestCase stops the
// run early if its system tar is missing.
const fs::path resources = LOOMIA_TEST_RESOURCES;

// Only the path field matters to the export calls below, so it is assigned after construction.
// Strings such as "../top.txt", an empty path or one with an embedded NUL then reach the export
// exactly as the tests write them.
ArchiveEntry entryAt(std::string path, bool directory = false) {
    ArchiveEntry entry("x", directory, std::nullopt);
    entry.path = std::move(path); // exactly as given, not normalised
    return entry;
}

// The message of the ArchiveFailure a call throws, or "" when it succeeds.

// The URI an X Direct Save target writes for a local path.
QByteArray fileUri(const fs::path& path) {
    // toEncoded percent-encodes the path. A name with a space such as "Neu benannt.txt" comes out
    // as "Neu%20benannt.txt", which the direct-save parsing must decode back.
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toEncoded();
}

// A widget that takes drops of file lists, as a file manager would.
class DropTarget : public QWidget {
public:
    // The parsed list of dropped URLs. It is left empty when the offered data carried none, which
    // is how a failed extraction shows up at the target.
    QList<QUrl> urls;
    // The raw text/uri-list bytes, kept so the drop test can check the exact form: one encoded URL
    // followed by CRLF.
    QByteArray mimeData;
    // Accepting the proposed action makes a drop that is delivered straight through event() count
    // as taken, as a file manager's drop would.
    void dropEvent(QDropEvent* event) override {
        urls = event->mimeData()->urls();
        mimeData = event->mimeData()->data("text/uri-list");
        event->acceptProposedAction();
    }
};

} // namespace

// Fixtures shared by every test. home_ is a scratch root, tmp_ is built on its tmp subfolder,
// archive_ is the tar made once in initTestCase, and outside_ is the folder its "out" link leads
// to.
class ArchiveDragOutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> home_;
    // Lives inside home_, so cleanupTestCase resets it before home_.
    std::unique_ptr<PrivateTmpDir> tmp_;
    fs::path archive_;
    // Holds secret.txt. The refusal test reads it afterwards to show that nothing written through
    // the out link reached it.
    fs::path outside_;

private Q_SLOTS:
    void initTestCase() {
        home_ = std::make_unique<TempDir>();
        fs::create_directory(*home_ / "tmp");
        tmp_ = std::make_unique<PrivateTmpDir>(*home_ / "tmp");
        // The exports run tools from the resources folder, so a missing tar would make every later
        // test fail for an unrelated reason.
        QVERIFY(fs::exists(resources / "Tools/system/tar"));

        // docs/ with a nested folder, a file at the top, and links: one that
        // leads out of the extraction and one that stays inside.
        const fs::path source = *home_ / "source";
        outside_ = *home_ / "outside";
        fs::create_directories(source / "docs/sub");
        fs::create_directories(outside_);
        writeFile(outside_ / "secret.txt", "outside");
        writeFile(source / "top.txt", "top");
        writeFile(source / "docs/readme.txt", "readme");
        writeFile(source / "docs/sub/deep.txt", "deep");
        // An absolute link to outside_. Extracting "out/secret.txt" would have to pass through it
        // and leave the extraction folder, which the tests expect to be refused.
        fs::create_symlink(outside_, source / "out");
        // A relative link inside docs to its sibling readme.txt. A folder export must keep it as a
        // link, while exporting the entry alone must give readme's content.
        fs::create_symlink("readme.txt", source / "docs/inner");
        archive_ = *home_ / "Sammlung.tar";
        // bsdtar stores symlinks as symlinks unless asked to follow them, so "out" and
        // "docs/inner" are link entries in the archive.
        const ProgramResult made =
            runProgram(findProgram("bsdtar"),
                       {"-cf", archive_.string(), "-C", source.string(), "top.txt", "docs", "out"});
        QCOMPARE(made.status, 0);
    }

    void cleanupTestCase() {
        tmp_.reset();
        home_.reset();
    }

    // Every test must start with no drag folders left over. Tests that keep one call
    // ArchiveDragFolders::removeHolding at their end so this holds for the next test.
    void init() { QVERIFY(dragFolders().empty()); }

    void aFileIsExtractedAndThePrivateFolderGoes() {
        const TempDir target;
        // The file lands at the destination, and the last check shows that no drag folder stays
        // behind afterwards.
        ArchivePromiseExport::write(archive_, entryAt("top.txt"), resources, "", target / "top.txt");
        QCOMPARE(readFile(target / "top.txt"), std::string("top"));
        QVERIFY(dragFolders().empty());
    }

    void aFolderIsCopiedWholeWithItsInnerLinksAsLinks() {
        const TempDir target;
        // Marked as a directory so the whole subtree, including docs/sub, comes across in one
        // export.
        ArchivePromiseExport::write(archive_, entryAt("docs", true), resources, "", target / "docs");
        QCOMPARE(readFile(target / "docs/readme.txt"), std::string("readme"));
        QCOMPARE(readFile(target / "docs/sub/deep.txt"), std::string("deep"));
        // inner arrives as the same relative link, not as a copy of readme.txt.
        QVERIFY(fs::is_symlink(target / "docs/inner"));
        QCOMPARE(fs::read_symlink(target / "docs/inner"), fs::path("readme.txt"));
        QVERIFY(dragFolders().empty());
    }

    // Only the dragged entry is extracted, but an entry that is a link to
    // another one needs that one too: it arrives as a whole extraction
    // gives it, as the file it leads to.
    void aLinkToAnotherEntryArrivesAsThatEntry() {
        const TempDir target;
        // Here the single entry is the link itself, so the destination gets readme's content as a
        // plain file.
        ArchivePromiseExport::write(archive_, entryAt("docs/inner"), resources, "", target / "inner");
        QVERIFY(!fs::is_symlink(target / "inner"));
        QCOMPARE(readFile(target / "inner"), std::string("readme"));
        QVERIFY(dragFolders().empty());
    }

    // Absolute paths, ".." or "." anywhere, an embedded NUL, the empty path and "/" must each fail
    // with the same invalid-path message, leave the destination untouched and keep no drag folder.
    void unsafePathsAreRefusedBeforeAnythingHappens() {
        const TempDir target;
        for (const std::string& path : std::vector<std::string>{
                 "/etc/passwd", "../top.txt", "docs/../top.txt", "./top.txt", "docs/./readme.txt", "docs/..",
                 std::string("top.txt\0x", 9), "", "/"}) {
            QCOMPARE(failureMessageOf([&] {
                         ArchivePromiseExport::write(archive_, entryAt(path), resources, "", target / "x");
                     }),
                     std::string("Ungültiger Pfad im Archiv."));
            // symlink_status is used so that even a dangling link left at the destination would
            // count as something created.
            QVERIFY(!fs::exists(fs::symlink_status(target / "x")));
            QVERIFY(dragFolders().empty());
        }
    }

    void anExistingDestinationIsLeftAlone() {
        const TempDir target;
        writeFile(target / "top.txt", "mine");
        fs::create_directory(target / "docs");
        // A dangling link: exists() reports false for it, yet it must still count as an existing
        // destination.
        fs::create_symlink(target / "nowhere", target / "dangling");
        // "docs" exports the docs entry onto the existing empty folder. The other two names export
        // top.txt onto the regular file and onto the dangling link.
        for (const std::string name : {"top.txt", "docs", "dangling"}) {
            QCOMPARE(failureMessageOf([&] {
                         ArchivePromiseExport::write(archive_, entryAt(name == "docs" ? "docs" : "top.txt"),
                                                     resources, "", target / name);
                     }),
                     std::string("Die Zieldatei ist bereits vorhanden."));
            QVERIFY(dragFolders().empty());
        }
        // All three destinations stay as they were: the file still says "mine", the folder is
        // still empty, and the link's target was never created through it.
        QCOMPARE(readFile(target / "top.txt"), std::string("mine"));
        QVERIFY(fs::is_empty(target / "docs"));
        QVERIFY(!fs::exists(target / "nowhere"));
    }

    void entriesThatAreMissingOrLeadOutsideAreRefused() {
        const TempDir target;
        // "out" is the outward link and "out/secret.txt" reaches through it; the other two are not
        // in the archive. All four get the same could-not-be-read-safely message.
        for (const std::string path : {"out", "out/secret.txt", "missing.txt", "docs/missing"}) {
            QCOMPARE(failureMessageOf([&] {
                         ArchivePromiseExport::write(archive_, entryAt(path), resources, "", target / "x");
                     }),
                     std::string("Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden."));
            QVERIFY(!fs::exists(fs::symlink_status(target / "x")));
            QVERIFY(dragFolders().empty());
        }
        // secret.txt still holds its content after the attempts through the link.
        QCOMPARE(readFile(outside_ / "secret.txt"), std::string("outside"));
    }

    void aFailingExtractionLeavesNothing() {
        const TempDir target;
        const fs::path broken = target / "kaputt.tar";
        // 2000 bytes of 'x' are not a tar archive, so the extraction itself fails.
        writeFile(broken, std::string(2000, 'x'));
        // Only that some std::exception is thrown is checked, not which one or its message.
        bool threw = false;
        try {
            ArchivePromiseExport::write(broken, entryAt("top.txt"), resources, "", target / "top.txt");
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!fs::exists(target / "top.txt"));
        QVERIFY(dragFolders().empty());
    }

    void thePrivateFolderIsOnlyTheOwners() {
        const fs::path folder = ArchivePromiseExport::makePrivateFolder();
        struct stat info {};
        QCOMPARE(::stat(folder.c_str(), &info), 0);
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits. 0700 therefore
        // means read, write and execute for the owner and nothing else.
        QCOMPARE(info.st_mode & 07777, 0700u);
        // foldersOfEarlierRunsGoAtStart shows that removeStale clears folders with this prefix and
        // leaves others alone.
        QVERIFY(folder.filename().string().starts_with("Loomia-drag-"));
        // Removed here so the next test's init still finds no drag folders.
        fs::remove(folder);
    }

    void aDropReadsTheFileListAndFindsTheFile() {
        PreviewModel preview(resources);
        ArchiveModel& model = *preview.model();
        // The listing is set directly, without running the engine. gone.txt is listed but absent
        // from the archive, so dragging it makes the extraction fail.
        model.listedArchive.set(archive_);
        model.archiveEntries.set({ArchiveEntry("top.txt", false, 3, {}, "a"),
                                  ArchiveEntry("docs", true, std::nullopt, {}, "b"),
                                  ArchiveEntry("gone.txt", false, 3, {}, "c")});
        ArchiveBrowserView view(preview.model());
        std::vector<AlertContent> alerts;
        // Alerts are collected instead of shown, so the test can count them and read their text.
        view.showAlert = [&](const AlertContent& content) { alerts.push_back(content); };
        DropTarget target;
        target.setAcceptDrops(true);

        // The drag runs a drop on the test's widget, as a file manager would.
        std::size_t foldersAtDrag = 0;
        // Each call replaces runDrag, so the table's drag delivers a QDropEvent to target and
        // reports a copy instead of running a real drag loop. foldersAtDrag records how many drag
        // folders exist at that moment.
        const auto dropOnTarget = [&](std::size_t row) {
            target.urls.clear();
            view.runDrag = [&](QDrag& drag) {
                foldersAtDrag = dragFolders().size();
                QDropEvent drop(QPointF(5, 5), Qt::CopyAction, drag.mimeData(), Qt::LeftButton,
                                Qt::NoModifier);
                // Straight to the widget, as the window system's drop would arrive.
                static_cast<QObject&>(target).event(&drop);
                return Qt::CopyAction;
            };
            // The drag as the table starts it.
            view.table()->startDrag(row, QPoint());
        };
        // Rows are found by path rather than assumed to follow the listing order. An unlisted path
        // gives 99, which is out of range for the three rows here.
        const auto rowOf = [&](const std::string& path) {
            for (std::size_t row = 0; row < view.rows().size(); ++row) {
                if (view.rows()[row].path == path) {
                    return row;
                }
            }
            return std::size_t{99};
        };

        dropOnTarget(rowOf("top.txt"));
        // One folder already exists while runDrag runs, before anything has been dropped.
        QCOMPARE(foldersAtDrag, std::size_t{1}); // extracting begins with the drag
        QCOMPARE(target.urls.size(), 1);
        // The raw uri-list is exactly the one fully encoded URL plus CRLF.
        QCOMPARE(QString::fromUtf8(target.mimeData),
                 target.urls.front().toString(QUrl::FullyEncoded) + "\r\n");
        const fs::path dropped = target.urls.front().toLocalFile().toStdString();
        QCOMPARE(dropped.filename(), fs::path("top.txt"));
        QCOMPARE(readFile(dropped), std::string("top"));
        QVERIFY(alerts.empty());

        // The extracted file stays for the target, which reads it after the drop.
        const std::vector<fs::path> held = dragFolders();
        QCOMPARE(held.size(), std::size_t{1});
        // The trailing "/" keeps a folder whose name merely starts with the same text from
        // counting as a match.
        QVERIFY(dropped.string().starts_with(held.front().string() + "/"));

        dropOnTarget(rowOf("gone.txt"));
        // The failed extraction offers no URL, so the drop receives an empty list.
        QVERIFY(target.urls.isEmpty());
        // QTRY is used because the alert arrives later, through the event loop, not during the
        // drop.
        QTRY_COMPARE(alerts.size(), std::size_t{1});
        QCOMPARE(alerts.front().message, std::string("Entpacken unterbrochen"));
        QCOMPARE(alerts.front().informative,
                 std::string("Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden."));
        // The browser's alert is the one notice: the model's error, which the
        // main window shows as an alert of its own, stays clear.
        QCOMPARE(model.error.get(), std::nullopt);

        // Releases the folder held for the first drop so the next test's init check passes.
        ArchiveDragFolders::removeHolding();
        QVERIFY(dragFolders().empty());
    }

    // The extraction behind a drop can take a while, after the drop and away
    // from the pointer: the browser says that it is working until it ends.
    void theBrowserShowsWorkWhileADroppedEntryIsExtracted() {
        const TempDir slow;
        // The model gets the slowed tools' resources, so the extraction lasts long enough for the
        // 50 ms timer below to sample the working text.
        const SlowTools tools(slow.path(), 1);
        PreviewModel preview(tools.resources());
        preview.model()->listedArchive.set(archive_);
        preview.model()->archiveEntries.set({ArchiveEntry("top.txt", false, 3, {}, "a")});
        ArchiveBrowserView view(preview.model());
        QVERIFY(view.workingText().isEmpty());
        QStringList seen;
        QTimer look;
        // For any tick to be recorded, urls() must let the event loop run while it waits for the
        // extraction.
        connect(&look, &QTimer::timeout, this, [&] { seen << view.workingText(); });
        look.start(50);
        const QList<QUrl> urls = view.dragData(0)->urls(); // waits for the extraction
        look.stop();
        QCOMPARE(urls.size(), 1);
        QVERIFY2(seen.contains("Entpacken läuft …"), qPrintable(seen.join('|')));
        // The working text clears once the extraction has ended.
        QVERIFY(view.workingText().isEmpty());
        ArchiveDragFolders::removeHolding();
    }

    void theFailureHandlerSpeaksTheInterfaceLanguage() {
        PreviewModel preview(resources);
        preview.model()->language.set("en");
        preview.model()->listedArchive.set(archive_);
        preview.model()->archiveEntries.set({ArchiveEntry("gone.txt", false, 3, {}, "c")});
        ArchiveBrowserView view(preview.model());
        std::vector<AlertContent> alerts;
        view.showAlert = [&](const AlertContent& content) { alerts.push_back(content); };
        // The drag data is built without any drag. urls() runs the extraction, which fails for
        // gone.txt and yields an empty list.
        std::unique_ptr<ArchiveDragData> data = view.dragData(0);
        QVERIFY(data);
        QVERIFY(data->urls().isEmpty());
        QTRY_COMPARE(alerts.size(), std::size_t{1});
        // With language "en" both the title and the reason come out in English.
        QCOMPARE(alerts.front().message, std::string("Extraction interrupted"));
        QCOMPARE(alerts.front().informative, std::string("The archive entry could not be read safely."));
        ArchiveDragFolders::removeHolding();
    }

    // The main window as a person sees it: a failed drop brings up one
    // alert, not the browser's and the main window's error alert stacked.
    void aFailedDropShowsOneAlertInTheMainWindow() {
        PreviewModel preview(resources);
        ArchiveModel& model = *preview.model();
        model.listedArchive.set(archive_);
        model.archiveEntries.set({ArchiveEntry("gone.txt", false, 3, {}, "c")});
        // The whole content view is built, so both the browser's alert and the main window's error
        // handling are live.
        ContentView content(preview.model());
        content.resize(900, 640);
        content.show();
        ArchiveBrowserView* browser = content.contentsPanel()->browser();
        // The browser's rows fill in through the event loop after show.
        QTRY_COMPARE(browser->rows().size(), std::size_t{1});
        // Collects every visible message box under the content view as "text / informative text".
        const auto openAlerts = [&] {
            QStringList texts;
            for (const QMessageBox* box : content.findChildren<QMessageBox*>()) {
                if (box->isVisible()) {
                    texts << box->text() + " / " + box->informativeText();
                }
            }
            return texts;
        };

        QVERIFY(browser->dragData(0)->urls().isEmpty());
        QTRY_COMPARE(openAlerts().size(), 1);
        // Waits a little and then checks again, so a second, later alert would still be caught.
        QTest::qWait(100); // nothing else comes after it
        QCOMPARE(openAlerts(), QStringList{"Entpacken unterbrochen / Der Eintrag konnte nicht sicher aus dem "
                                           "Archiv gelesen werden."});
        // Legible: a bold title over the reason, wide enough for its window
        // title and for lines rather than a column of words.
        const QMessageBox* box = content.findChild<QMessageBox*>();
        QCOMPARE(box->windowTitle(), QString("Entpacken unterbrochen"));
        QVERIFY2(box->width() >= 380, qPrintable(QString::number(box->width())));
        // These are the object names QMessageBox gives its main and informative labels.
        const auto* title = box->findChild<QLabel*>("qt_msgbox_label");
        QVERIFY(title->font().weight() >= QFont::DemiBold);
        const auto* reason = box->findChild<QLabel*>("qt_msgbox_informativelabel");
        QVERIFY(reason->width() >= 300);
        QVERIFY(reason->font().weight() < QFont::DemiBold);
        ArchiveDragFolders::removeHolding();
    }

    // A drop that fails after its browser has gone is told through the
    // model's error, which the main window shows.
    void aFailureAfterTheBrowserWentReachesTheModel() {
        PreviewModel preview(resources);
        preview.model()->listedArchive.set(archive_);
        preview.model()->archiveEntries.set({ArchiveEntry("gone.txt", false, 3, {}, "c")});
        // Held in a unique_ptr so the browser can be destroyed while its drag data lives on.
        auto view = std::make_unique<ArchiveBrowserView>(preview.model());
        std::unique_ptr<ArchiveDragData> data = view->dragData(0);
        // The browser is gone before urls() runs the extraction, so the failure can only reach the
        // model.
        view.reset();
        QVERIFY(data->urls().isEmpty());
        QTRY_COMPARE(
            preview.model()->error.get(),
            std::optional<std::string>("Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden."));
        ArchiveDragFolders::removeHolding();
    }

    // A drag of an entry of an archive whose names are encrypted: the
    // password was typed into the listing's question, the page's password
    // field (hidden while the contents show) stayed empty.  The drag
    // extracts with the listing's password.
    void anEncryptedListingsEntryExtractsWithTheListingsPassword() {
        const TempDir made;
        writeFile(made / "brief.txt", "vertraulich");
        const fs::path archive = made / "Geheim.7z";
        // -mhe=on encrypts the headers, so even listing the names needs the password that -p sets.
        QCOMPARE(runProgram(findProgram("7zz"),
                            {"a", "-mhe=on", "-pSesam123", archive.string(), (made / "brief.txt").string()})
                     .status,
                 0);
        PreviewModel preview(resources);
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::list);
        model.files.set({archive});
        model.start();
        QTRY_VERIFY(model.passwordRequired.get());
        model.extractionPasswordEntry.set("Sesam123");
        model.finishPasswordEntry(false);
        QTRY_VERIFY(model.catalogLoaded.get());
        // The page's password stays empty. The drag can only succeed by using the password typed
        // into the listing's question.
        QCOMPARE(model.password.get(), std::string());

        ArchiveBrowserView view(preview.model());
        std::vector<AlertContent> alerts;
        view.showAlert = [&](const AlertContent& content) { alerts.push_back(content); };
        QTRY_COMPARE(view.rows().size(), std::size_t{1});
        // The drag's data lives as long as its drag: the copy with it.
        const std::unique_ptr<ArchiveDragData> data = view.dragData(0);
        const QList<QUrl> urls = data->urls();
        // Lets a queued failure alert arrive before the check that none came.
        QCoreApplication::processEvents();
        QVERIFY2(alerts.empty(), alerts.empty() ? "" : alerts.front().informative.c_str());
        QCOMPARE(urls.size(), 1);
        QCOMPARE(readFile(urls.front().toLocalFile().toStdString()), std::string("vertraulich"));
        ArchiveDragFolders::removeHolding();
    }

    // The drag's own copy in the temporary directory: gone at once when
    // nothing was dropped, and after the drop once the target has read it.
    void theDragsCopyGoesOnceTakenOrNotDropped() {
        // Timing shortened for this test and restored with setTiming({}) at its end. The watcher
        // is a single shared instance, so leaving it changed would affect later tests.
        DropCopyWatcher::instance().setTiming(
            {.settled = std::chrono::milliseconds(200), .unread = std::chrono::minutes(10)});
        PreviewModel preview(resources);
        preview.model()->listedArchive.set(archive_);
        preview.model()->archiveEntries.set({ArchiveEntry("top.txt", false, 3, {}, "a")});
        ArchiveBrowserView view(preview.model());
        DropTarget target;
        const auto drag = [&](bool drop) {
            target.urls.clear();
            view.runDrag = [&](QDrag& running) {
                // Once the copy is there, as a held drop waits for it.
                [&] { QTRY_VERIFY(view.workingText().isEmpty() && !dragFolders().empty()); }();
                if (!drop) {
                    // Not dropped: the copy must go at once, as the check after drag(false)
                    // expects.
                    return Qt::IgnoreAction;
                }
                QDropEvent event(QPointF(5, 5), Qt::MoveAction, running.mimeData(), Qt::LeftButton,
                                 Qt::NoModifier);
                static_cast<QObject&>(target).event(&event);
                return Qt::MoveAction;
            };
            view.table()->startDrag(0, QPoint());
        };

        drag(false);
        QVERIFY(dragFolders().empty());

        drag(true);
        QCOMPARE(target.urls.size(), 1);
        const fs::path copy = target.urls.front().toLocalFile().toStdString();
        // 400 ms is twice the settle time; the copy must still be there because the target has not
        // read it yet.
        QTest::qWait(400); // the target has not read it yet
        QVERIFY(fs::exists(copy));
        QCOMPARE(readFile(copy), std::string("top"));
        // Once the copy has been read, the folder goes, and QTRY waits for that.
        QTRY_VERIFY(dragFolders().empty());
        DropCopyWatcher::instance().setTiming({});
    }

    void directSaveTakesOnlyPlainFileUrisOfThisMachine() {
        using Destination = XdndDirectSave::Destination;
        // The machine's own host name counts as local, like an empty host or localhost.
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        // Three answers: a local path, useOtherFormat for places only the target can reach, and
        // failed otherwise. %20 decodes to a space and %25 to a literal %, and a trailing CRLF and
        // NUL are dropped. Dot segments (even encoded), a NUL inside, bad or truncated escapes,
        // queries, fragments and a tab all fail, while a raw space and raw UTF-8 are taken.
        const std::vector<std::pair<QByteArray, Destination>> cases{
            {"file:///home/u/top.txt", fs::path("/home/u/top.txt")},
            {"file://localhost/home/u/top.txt", fs::path("/home/u/top.txt")},
            {"file://" + host + "/home/u/top.txt", fs::path("/home/u/top.txt")},
            {"FILE:/home/u/top.txt", fs::path("/home/u/top.txt")},
            {"file:///home/u/a%20b/%C3%A4%25.txt", fs::path("/home/u/a b/\xC3\xA4%.txt")},
            {QByteArray("file:///home/u/top.txt") + QByteArray("\r\n\0", 3), fs::path("/home/u/top.txt")},
            // Places only the target can reach: it may take the file list instead.
            {"file://elsewhere/home/u/top.txt", XdndDirectSave::useOtherFormat},
            {"smb://server/share/top.txt", XdndDirectSave::useOtherFormat},
            {"https://example.org/top.txt", XdndDirectSave::useOtherFormat},
            // The offer left as it was, and what names no plain local place.
            {"top.txt", XdndDirectSave::failed},
            {"Bericht 2: Entwurf.txt", XdndDirectSave::failed},
            {"", XdndDirectSave::failed},
            {"file://", XdndDirectSave::failed},
            {"file://localhost", XdndDirectSave::failed},
            {"file:home/u/top.txt", XdndDirectSave::failed},
            {"file:///", XdndDirectSave::failed},
            {"file:///home/u/", XdndDirectSave::failed},
            {"file:///home/u/../../etc/passwd", XdndDirectSave::failed},
            {"file:///home/u/%2E%2E/top.txt", XdndDirectSave::failed},
            {"file:///home/u/./top.txt", XdndDirectSave::failed},
            {"file:///home/u/top%00.txt", XdndDirectSave::failed},
            {QByteArray("file:///home/u/top") + QByteArray("\0.txt", 5), XdndDirectSave::failed},
            {"file:///home/u/top%zz.txt", XdndDirectSave::failed},
            {"file:///home/u/top.txt%4", XdndDirectSave::failed},
            {"file:///home/u/top.txt?x=1", XdndDirectSave::failed},
            {"file:///home/u/top.txt#x", XdndDirectSave::failed},
            {"file:///home/u/top\t.txt", XdndDirectSave::failed},
            {"file:///home/u/a b/\xC3\xA4.txt", fs::path("/home/u/a b/\xC3\xA4.txt")},
        };
        for (const auto& [uri, expected] : cases) {
            const Destination found = XdndDirectSave::destination(uri);
            if (found != expected) {
                // The URI is printed percent-encoded except for "/" and ":", so NULs and control
                // bytes stay readable in the failure message.
                QFAIL(
                    qPrintable("wrong destination for " + QString::fromLatin1(uri.toPercentEncoding("/:"))));
            }
        }
    }

    void directSaveExtractsStraightToTheTargetsPlace() {
        const TempDir target;
        std::vector<std::string> failures;
        // Builds drag data straight from a source whose failure callback records each message.
        const auto dataFor = [&](const ArchiveEntry& entry) {
            return std::make_unique<ArchiveDragData>(ArchiveDragSource{
                .archive = archive_,
                .entry = entry,
                .resources = resources,
                .password = "",
                .failure = [&](const std::string& message) { failures.push_back(message); },
            });
        };
        // The encoded URI contains a space. The entry is saved under the decoded, renamed path,
        // and saveDirectly reports saved.
        QCOMPARE(dataFor(entryAt("top.txt"))->saveDirectly(fileUri(target / "Neu benannt.txt")),
                 XdndDirectSave::saved);
        QCOMPARE(readFile(target / "Neu benannt.txt"), std::string("top"));
        QCOMPARE(dataFor(entryAt("docs", true))->saveDirectly(fileUri(target / "docs")),
                 XdndDirectSave::saved);
        QCOMPARE(readFile(target / "docs/sub/deep.txt"), std::string("deep"));
        QVERIFY(fs::is_symlink(target / "docs/inner"));
        // Straight there: no private folder is kept for a file list.
        QVERIFY(dragFolders().empty());
        // Lets a queued failure callback arrive before the check that none came.
        QCoreApplication::processEvents();
        QVERIFY(failures.empty());
    }

    void directSaveWritesNothingWhereItMayNot() {
        const TempDir target;
        writeFile(target / "top.txt", "mine");
        fs::create_symlink(target / "nowhere", target / "dangling");
        std::vector<std::string> failures;
        ArchiveDragData data(ArchiveDragSource{
            .archive = archive_,
            .entry = entryAt("top.txt"),
            .resources = resources,
            .password = "",
            .failure = [&](const std::string& message) { failures.push_back(message); },
        });
        // Each case is a URI, the expected answer, and the message expected through the callback
        // ("" for none). Only the two existing-destination cases report through the callback; the
        // other refusals only answer.
        const std::vector<std::tuple<QByteArray, char, std::string>> cases{
            {fileUri(target / "top.txt"), XdndDirectSave::failed, "Die Zieldatei ist bereits vorhanden."},
            {fileUri(target / "dangling"), XdndDirectSave::failed, "Die Zieldatei ist bereits vorhanden."},
            {"file://elsewhere" + fileUri(target / "new.txt").mid(7), XdndDirectSave::useOtherFormat, ""},
            {"sftp://host" + fileUri(target / "new.txt").mid(7), XdndDirectSave::useOtherFormat, ""},
            {fileUri(target / "sub/../new.txt"), XdndDirectSave::failed, ""},
            {"top.txt", XdndDirectSave::failed, ""},
        };
        for (const auto& [uri, answer, failure] : cases) {
            failures.clear();
            QCOMPARE(data.saveDirectly(uri), answer);
            QCoreApplication::processEvents();
            QCOMPARE(failures,
                     failure.empty() ? std::vector<std::string>{} : std::vector<std::string>{failure});
            QVERIFY(dragFolders().empty());
        }
        QCOMPARE(readFile(target / "top.txt"), std::string("mine"));
        QVERIFY(!fs::exists(target / "nowhere"));
        QVERIFY(!fs::exists(target / "new.txt"));
        QVERIFY(!fs::exists(target / "sub"));

        // An entry that leads out of the extraction is refused there too.
        ArchiveDragData out(ArchiveDragSource{.archive = archive_,
                                              .entry = entryAt("out/secret.txt"),
                                              .resources = resources,
                                              .password = "",
                                              .failure = data.source().failure});
        failures.clear();
        QCOMPARE(out.saveDirectly(fileUri(target / "secret.txt")), XdndDirectSave::failed);
        // Unlike the answer, which returns at once, this failure arrives later, so QTRY waits for
        // it.
        QTRY_COMPARE(failures.size(), std::size_t{1});
        QCOMPARE(failures.front(),
                 std::string("Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden."));
        QVERIFY(!fs::exists(target / "secret.txt"));
        QVERIFY(dragFolders().empty());
    }

    void withoutX11OnlyTheFileListIsOffered() {
        // Only the archive and entry are given; the other source fields keep their defaults.
        ArchiveDragData data(ArchiveDragSource{.archive = archive_, .entry = entryAt("top.txt")});
        data.begin();
        // Only the file list is offered; the direct-save format is neither listed, reported by
        // hasFormat, nor given any data.
        QCOMPARE(data.formats(), QStringList{"text/uri-list"});
        QVERIFY(!data.hasFormat(XdndDirectSave::format()));
        QVERIFY(data.data(XdndDirectSave::format()).isEmpty());
        // ended(false) is a drag that ended without a drop, so the folder begun by begin() must
        // go.
        data.ended(false);
        QTRY_VERIFY(dragFolders().empty());
    }

    void foldersOfEarlierRunsGoAtStart() {
        // Named like a drag folder left by an earlier run.
        const fs::path stale = fs::temp_directory_path() / "Loomia-drag-1234";
        fs::create_directories(stale / "a/b");
        writeFile(stale / "a/b/c.txt", "old");
        // Takes away write permission on a/b, so c.txt cannot be removed until the permissions are
        // changed; removeStale must still clear the whole tree.
        fs::permissions(stale / "a/b", fs::perms::owner_read | fs::perms::owner_exec);
        // Lacks the drag prefix, so it must survive removeStale.
        const fs::path other = fs::temp_directory_path() / "Loomia-other";
        fs::create_directory(other);
        ArchiveDragFolders::removeStale();
        QVERIFY(dragFolders().empty());
        QVERIFY(fs::exists(other));
        fs::remove(other);
    }
};

QTEST_MAIN(ArchiveDragOutTest)
#include "ArchiveDragOutTest.moc"
