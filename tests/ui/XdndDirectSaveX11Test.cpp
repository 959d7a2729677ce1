// Dragging an entry out of the browser onto a drop target on a real X server
// (a private Xvfb): the target takes part in X Direct Save, names the place,
// and the entry is extracted there; a place it may not write gets no file,
// and a place on another machine sends the target back to the file list.
#include "PreviewModel.h"
#include "support/DragFolders.h"
#include "support/PrivateTmpDir.h"
#include "support/PrivateXServer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XdndTestTarget.h"
#include "ui/browser/ArchiveBrowserTable.h"
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/browser/ArchiveDragData.h"
#include "ui/browser/ArchiveRowDelegate.h"
#include "ui/browser/ArchiveRowsModel.h"

#include <QApplication>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <future>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

const fs::path resources = LOOMIA_TEST_RESOURCES;
// ctest's code for a skipped test.
constexpr int skipped = 77;

QByteArray fileUri(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string())).toEncoded();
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

    // Drags the row of top.txt onto the target, which writes place back.
    XdndDropOutcome drop(const QByteArray& place) {
        ArchiveBrowserTable* table = view_->table();
        const QRect cell = table->visualRect(table->model()->index(0, ArchiveRowsModel::nameColumn));
        const QPoint onName = ArchiveRowDelegate::labelRect(cell, false).topLeft() + QPoint(8, 8);
        XdndDropPlan plan{.press = table->viewport()->mapToGlobal(onName),
                          .target = QRect(700, 100, 300, 300),
                          .place = place};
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

        preview_ = std::make_unique<PreviewModel>(resources);
        preview_->model()->listedArchive.set(archive_);
        preview_->model()->archiveEntries.set({ArchiveEntry("top.txt", false, 3, {}, "a")});
        view_ = std::make_unique<ArchiveBrowserView>(preview_->model());
        view_->showAlert = [this](const AlertContent& content) { alerts_.push_back(content); };
        view_->setGeometry(40, 40, 520, 360);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        QTRY_COMPARE(view_->rows().size(), std::size_t{1});
    }

    void cleanupTestCase() {
        view_.reset();
        preview_.reset();
        tmp_.reset();
        home_.reset();
    }

    void init() { alerts_.clear(); }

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
