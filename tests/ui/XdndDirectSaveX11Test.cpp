// Dragging an entry out of the browser onto a drop target on a real X server
// (a private Xvfb): the target takes part in X Direct Save, names the place,
// and the entry is extracted there; a place it may not write gets no file,
// and a place on another machine sends the target back to the file list.
// Targets that take the file list ask early and wait briefly (Thunar while
// the pointer hovers, refusing the drop until it has the list; Dolphin at
// every move): the entry is extracted from the drag's start, and a button
// let go before the copy is there holds the drop until it is, so the drop
// lands.  Escape, or the browser going, ends a held drop and leaves
// nothing; a copy the target read goes after it.
#include "PreviewModel.h"
#include "model/ArchiveDragFolders.h"
#include "support/DragFolders.h"
#include "support/PrivateTmpDir.h"
#include "support/PrivateXServer.h"
#include "support/ProcessState.h"
#include "support/ProgramRun.h"
#include "support/SlowTools.h"
#include "support/TempDir.h"
#include "support/XdndTestTarget.h"
#include "ui/browser/ArchiveBrowserTable.h"
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/browser/ArchiveDragData.h"
#include "ui/browser/ArchiveRowDelegate.h"
#include "ui/browser/ArchiveRowsModel.h"
#include "ui/browser/DropCopyWatcher.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <future>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

const fs::path resources = LOOMIA_TEST_RESOURCES;
// ctest's code for a skipped test.
constexpr int skipped = 77;
// How long the slow TAR waits before it extracts, and how long an impatient
// target waits for its data.
constexpr int slowSeconds = 3;
constexpr int shortPatience = 1000;

// What happens while a let-go drop waits for its copy.
enum class WhileHeld { nothing, escape, closeBrowser };

QByteArray fileUri(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toEncoded();
}

// What the drag folders hold, for a failure message.
QString heldItems() {
    QStringList items;
    for (const fs::path& folder : dragFolders()) {
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            items << QString::fromStdString(item.path().string());
        }
    }
    return items.join(QLatin1Char(' '));
}

} // namespace

class XdndDirectSaveX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> home_;
    std::unique_ptr<PrivateTmpDir> tmp_;
    fs::path archive_;
    std::unique_ptr<PreviewModel> preview_;
    std::unique_ptr<ArchiveBrowserView> view_;
    std::vector<AlertContent> alerts_;
    // Tools whose TAR takes seconds before it extracts.
    std::unique_ptr<SlowTools> slowTools_;
    std::unique_ptr<PreviewModel> slowPreview_;
    // The drop was seen held.
    bool held_ = false;

    // A browser on top.txt of the archive, with the given model's tools.
    void showBrowser(const PreviewModel& preview) {
        preview.model()->listedArchive.set(archive_);
        preview.model()->archiveEntries.set({ArchiveEntry("top.txt", false, 3, {}, "a")});
        view_ = std::make_unique<ArchiveBrowserView>(preview.model());
        view_->showAlert = [this](const AlertContent& content) { alerts_.push_back(content); };
        view_->setGeometry(40, 40, 520, 360);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        QTRY_COMPARE(view_->rows().size(), std::size_t{1});
    }

    // Drags the row of top.txt onto the target, which writes place back.
    XdndDropOutcome drop(const QByteArray& place) { return drop(XdndDropPlan{.place = place}); }

    XdndDropOutcome drop(XdndDropPlan plan, WhileHeld whileHeld = WhileHeld::nothing) {
        ArchiveBrowserTable* table = view_->table();
        const QRect cell = table->visualRect(table->model()->index(0, ArchiveRowsModel::nameColumn));
        const QPoint onName = ArchiveRowDelegate::labelRect(cell, false).topLeft() + QPoint(8, 8);
        plan.press = table->viewport()->mapToGlobal(onName);
        plan.target = QRect(700, 100, 300, 300);
        // A held drop shows the busy pointer: then the person acts.
        held_ = false;
        QTimer person;
        connect(&person, &QTimer::timeout, this, [&] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            if (held_ || cursor == nullptr || cursor->shape() != Qt::BusyCursor) {
                return;
            }
            held_ = true;
            if (whileHeld == WhileHeld::escape && view_) {
                QTest::keyClick(view_.get(), Qt::Key_Escape);
            } else if (whileHeld == WhileHeld::closeBrowser) {
                view_.reset();
            }
        });
        person.start(20);
        std::future<XdndDropOutcome> outcome =
            std::async(std::launch::async, [plan] { return dropWithDirectSave(plan); });
        // The drag and the extraction run in this thread's event loop.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                                     120000);
        }();
        return outcome.get();
    }

private Q_SLOTS:
    void initTestCase() {
        home_ = std::make_unique<TempDir>();
        fs::create_directory(*home_ / "tmp");
        tmp_ = std::make_unique<PrivateTmpDir>(*home_ / "tmp");
        const fs::path source = *home_ / "source";
        fs::create_directories(source);
        writeFile(source / "top.txt", "top");
        archive_ = *home_ / "Sammlung.tar";
        QCOMPARE(
            runProgram(findProgram("bsdtar"), {"-cf", archive_.string(), "-C", source.string(), "top.txt"})
                .status,
            0);

        slowTools_ = std::make_unique<SlowTools>(*home_ / "slow", slowSeconds);

        preview_ = std::make_unique<PreviewModel>(resources);
        slowPreview_ = std::make_unique<PreviewModel>(slowTools_->resources());
        // A copy its target has read goes soon after, here.
        DropCopyWatcher::instance().setTiming(
            {.settled = std::chrono::milliseconds(300), .unread = std::chrono::seconds(30)});
    }

    void cleanupTestCase() {
        view_.reset();
        slowPreview_.reset();
        preview_.reset();
        slowTools_.reset();
        tmp_.reset();
        home_.reset();
    }

    void init() {
        alerts_.clear();
        showBrowser(*preview_);
    }

    void cleanup() {
        view_.reset();
        ArchiveDragFolders::removeHolding();
    }

    void theTargetsPlaceGetsTheEntry() {
        const TempDir folder;
        const XdndDropOutcome outcome = drop(fileUri(folder / "Abgelegt.txt"));
        QCOMPARE(outcome.failure, std::string());
        QVERIFY(outcome.offeredDirectSave);
        QCOMPARE(outcome.offeredName, QByteArray("top.txt"));
        QCOMPARE(outcome.answer, 'S');
        QVERIFY(outcome.offerWithdrawn);
        QCOMPARE(readFile(folder / "Abgelegt.txt"), std::string("top"));
        QVERIFY(dragFolders().empty());
        QVERIFY(alerts_.empty());
    }

    void anExistingFileIsLeftAndTheUserTold() {
        const TempDir folder;
        writeFile(folder / "top.txt", "mine");
        const XdndDropOutcome outcome = drop(fileUri(folder / "top.txt"));
        QCOMPARE(outcome.failure, std::string());
        QCOMPARE(outcome.answer, 'E');
        QVERIFY(outcome.offerWithdrawn);
        QCOMPARE(readFile(folder / "top.txt"), std::string("mine"));
        QVERIFY(dragFolders().empty());
        QTRY_COMPARE(alerts_.size(), std::size_t{1});
        QCOMPARE(alerts_.front().informative, std::string("Die Zieldatei ist bereits vorhanden."));
    }

    void anotherMachinesPlaceFallsBackToTheFileList() {
        const TempDir folder;
        const XdndDropOutcome outcome = drop("file://elsewhere" + fileUri(folder / "top.txt").mid(7));
        QCOMPARE(outcome.failure, std::string());
        QCOMPARE(outcome.answer, 'F');
        QVERIFY(outcome.offerWithdrawn);
        QVERIFY(!fs::exists(folder / "top.txt"));
        const QUrl listed(QString::fromUtf8(outcome.fileList.trimmed()));
        QVERIFY2(listed.isLocalFile(), outcome.fileList.constData());
        QCOMPARE(readFile(listed.toLocalFile().toStdString()), std::string("top"));
        QVERIFY(alerts_.empty());
        ArchiveDragFolders::removeHolding();
        QVERIFY(dragFolders().empty());
    }

    // The copy takes seconds; the person lets go before it is there.
    void aDropLetGoBeforeTheCopyIsThereLands_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("directSave");
        QTest::addColumn<int>("patience");
        QTest::newRow("Thunar: asks while hovering, refuses until it has the list")
            << int(TargetStyle::asksWhileHovering) << false << 30000;
        QTest::newRow("Dolphin: asks at every move, waits a second at the drop")
            << int(TargetStyle::asksAtEveryMove) << false << shortPatience;
        QTest::newRow("a target that asks at the drop and waits a second")
            << int(TargetStyle::asksAtDrop) << false << shortPatience;
        QTest::newRow("pcmanfm-qt: X Direct Save, waits a second")
            << int(TargetStyle::asksAtDrop) << true << shortPatience;
    }

    void aDropLetGoBeforeTheCopyIsThereLands() {
        QFETCH(int, style);
        QFETCH(bool, directSave);
        QFETCH(int, patience);
        showBrowser(*slowPreview_);
        slowTools_->forgetStarted();
        const TempDir folder;
        const XdndDropOutcome outcome =
            drop(XdndDropPlan{.place = fileUri(folder / "top.txt"),
                              .directSave = directSave,
                              .style = TargetStyle(style),
                              .answerPatience = std::chrono::milliseconds(patience)});
        QCOMPARE(outcome.failure, std::string());
        QVERIFY(held_);
        QVERIFY(outcome.dropped);
        QVERIFY(!outcome.gaveUp);
        // The drop came once the copy was there, after the button went up.
        QVERIFY(outcome.dropAfterRelease >= std::chrono::milliseconds(500));
        if (TargetStyle(style) == TargetStyle::asksWhileHovering) {
            // Refused while hovering, it was left and entered again, and asked anew.
            QVERIFY(outcome.refusedBeforeDrop >= 1);
            QVERIFY(outcome.reentered);
        }
        QVERIFY(alerts_.empty());
        if (directSave) {
            QCOMPARE(outcome.answer, 'S');
            QCOMPARE(readFile(folder / "top.txt"), std::string("top"));
            QTRY_VERIFY(dragFolders().empty());
            return;
        }
        const QUrl listed(QString::fromUtf8(outcome.fileList.trimmed()));
        QVERIFY2(listed.isLocalFile(), outcome.fileList.constData());
        const fs::path copy = listed.toLocalFile().toStdString();
        // The copy waits for its target, which copies it and lets go.
        QTest::qWait(500);
        QCOMPARE(readFile(copy), std::string("top"));
        QTRY_VERIFY2(dragFolders().empty(), qPrintable(heldItems()));
    }

    void aHeldDropEndsWithEscapeOrTheBrowser_data() {
        QTest::addColumn<int>("whileHeld");
        QTest::newRow("Escape") << int(WhileHeld::escape);
        QTest::newRow("the browser goes") << int(WhileHeld::closeBrowser);
    }

    void aHeldDropEndsWithEscapeOrTheBrowser() {
        QFETCH(int, whileHeld);
        showBrowser(*slowPreview_);
        slowTools_->forgetStarted();
        const TempDir folder;
        const XdndDropOutcome outcome =
            drop(XdndDropPlan{.place = fileUri(folder / "top.txt"), .style = TargetStyle::asksWhileHovering},
                 WhileHeld(whileHeld));
        QCOMPARE(outcome.failure, std::string());
        QVERIFY(held_);
        QVERIFY(!outcome.dropped);
        QVERIFY(slowTools_->started());
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(*slowTools_->started()), 10000);
        QTRY_VERIFY(dragFolders().empty());
        QVERIFY(!fs::exists(folder / "top.txt"));
        QVERIFY(alerts_.empty());
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // A target that will not take it (a folder it may not write) says so
    // only once the copy is there: the person is told.
    void aTargetThatRefusesAHeldDropIsReported() {
        showBrowser(*slowPreview_);
        slowTools_->forgetStarted();
        const XdndDropOutcome outcome =
            drop(XdndDropPlan{.directSave = false, .style = TargetStyle::asksWhileHovering, .refuses = true});
        QCOMPARE(outcome.failure, std::string());
        QVERIFY(held_);
        QVERIFY(!outcome.dropped);
        QTRY_COMPARE(alerts_.size(), std::size_t{1});
        QCOMPARE(alerts_.front().informative, std::string("Das Ziel hat den Eintrag nicht angenommen."));
        QTRY_VERIFY(dragFolders().empty());
    }

    // An entry whose copy is there before the button goes up drops, also on
    // a target that hovers and was refused the list while the copy was being
    // made (it is offered the drag anew).
    void aCopyReadyBeforeTheButtonGoesUpDrops() {
        auto extracted = std::make_shared<std::atomic<bool>>(false);
        bool working = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            working = working || !view_->workingText().isEmpty();
            if (working && view_->workingText().isEmpty()) {
                *extracted = true;
            }
        });
        watch.start(10);
        const XdndDropOutcome outcome =
            drop(XdndDropPlan{.directSave = false,
                              .style = TargetStyle::asksWhileHovering,
                              .letGoWhen = [extracted] { return extracted->load(); }});
        QCOMPARE(outcome.failure, std::string());
        QVERIFY(outcome.dropped);
        QVERIFY(!outcome.gaveUp);
        const QUrl listed(QString::fromUtf8(outcome.fileList.trimmed()));
        QVERIFY2(listed.isLocalFile(), outcome.fileList.constData());
        QCOMPARE(readFile(listed.toLocalFile().toStdString()), std::string("top"));
        QTRY_VERIFY(dragFolders().empty());
    }
};

// Runs on an X server of its own, whatever display the caller has.
int main(int argc, char** argv) {
    const PrivateXServer server;
    if (server.display().empty()) {
        std::puts("SKIP: Xvfb is not installed or did not start");
        return skipped;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    XdndDirectSaveX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "XdndDirectSaveX11Test.moc"
