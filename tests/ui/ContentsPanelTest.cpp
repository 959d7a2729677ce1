// List mode's contents panel in the main window: when it takes the work
// area's place, its header buttons and their rules, and closing the listing
// by button or Escape.
#include "PreviewModel.h"
#include "support/Settle.h"
#include "ui/browser/ArchiveBrowserTable.h"
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ArchiveContentsPanel.h"
#include "ui/main/ContentView.h"
#include "ui/main/FileList.h"
#include "ui/main/QueueCard.h"
#include "ui/main/WorkArea.h"

#include <QLabel>
#include <QTest>

using namespace loomia;
using test::settle;

namespace {

// The model as a finished listing of one archive leaves it, with a result,
// a queue, an error and a closing status to be cleared.
void loadListing(ArchiveModel& model) {
    // One archive path is used as the input file, the queue item, the listed archive and the
    // result, so closing the listing must clear each of these fields, not just the listing itself.
    const std::filesystem::path archive = "/home/ana/Downloads/Projektunterlagen.zip";
    model.mode.set(Mode::list);
    model.files.set({archive});
    model.queue.set(
        {ArchiveQueueItem{.id = 0, .archive = archive, .state = ArchiveQueueItem::State::completed}});
    model.archiveEntries.set({ArchiveEntry("Bericht.pdf", false, 1200, "2026-01-02 10:00:00", "1")});
    model.listedArchive.set(archive);
    // Together with list mode, this flag decides whether the contents panel takes the work area's
    // place, as the first test's rows show.
    model.catalogLoaded.set(true);
    // A result and a status are set so that the close tests can see both reset; the error is added
    // per test because it can raise an alert.
    model.result.set(archive);
    model.status.set("Fertig");
}

// Shown and active, so window shortcuts such as Escape reach the view.
bool showActive(QWidget& view) {
    view.resize(900, 640);
    view.show();
    view.activateWindow();
    // Returns false if the window never becomes active; callers wrap it in QVERIFY so a test fails
    // instead of sending Escape to an inactive window.
    return QTest::qWaitForWindowActive(&view);
}

} // namespace

class ContentsPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the row that is both in list mode and loaded expects the panel. Mode is passed as an
    // int, so the column needs no metatype registration for the enum.
    void loadedListingReplacesTheWorkAreaInListModeOnly_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("panel");
        QTest::newRow("list, loaded") << int(Mode::list) << true << true;
        QTest::newRow("list, not loaded") << int(Mode::list) << false << false;
        QTest::newRow("test, loaded") << int(Mode::test) << true << false;
        QTest::newRow("pack, loaded") << int(Mode::pack) << true << false;
    }
    void loadedListingReplacesTheWorkAreaInListModeOnly() {
        QFETCH(int, mode);
        QFETCH(bool, loaded);
        QFETCH(bool, panel);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        view.resize(900, 640);
        view.show();
        // loadListing sets list mode and loaded to true; the two lines after it then overwrite
        // both with the row's values.
        loadListing(model);
        // Set straight on the model, as another part of the program could.
        model.mode.set(Mode(mode));
        model.catalogLoaded.set(loaded);
        // Lets queued model updates reach the widgets before the checks run.
        settle();
        // isVisibleTo asks relative to the view, so the answer does not depend on the window
        // manager having exposed the window yet.
        QCOMPARE(view.contentsPanel()->isVisibleTo(&view), panel);
        QCOMPARE(view.workArea()->isVisibleTo(&view), !panel);
        QVERIFY(view.actionBar()->isVisibleTo(&view));
        // The panel lives inside the mode page, so the current page stays the same whether the
        // panel or the work area shows.
        QCOMPARE(view.currentPage(), view.modePage());
        if (panel) {
            // The header shows only the last component of the listed path, not the whole path.
            QCOMPARE(view.contentsPanel()->archiveName()->fullText(),
                     QStringLiteral("Projektunterlagen.zip"));
            // The panel fills the column; the action bar stays under it.
            const QRect panelArea = view.contentsPanel()->geometry();
            // Full width, more than half the height, and the action bar's top below the panel's
            // bottom: panel above, action bar beneath.
            QCOMPARE(panelArea.width(), view.modePage()->width());
            QVERIFY(panelArea.height() > view.modePage()->height() / 2);
            QVERIFY(view.actionBar()->geometry().top() > panelArea.bottom());
        }
    }

    // The panel is built on its own, without a ContentView; the default language is German, so the
    // German texts are expected first.
    void headerButtonsFollowBusyAndTheLog() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        loadListing(model);
        ArchiveContentsPanel panel(preview.model());
        // Precondition for the next check: loadListing writes nothing to the log.
        QVERIFY(model.log.get().empty());
        QVERIFY(!panel.saveLogButton()->isEnabled()); // idle, but nothing to save
        QVERIFY(panel.otherArchiveButton()->isEnabled());
        QVERIFY(panel.closeButton()->isEnabled());
        // The save-log button is checked by its tooltip, while the other two are checked by their
        // text.
        QCOMPARE(panel.saveLogButton()->toolTip(), QString::fromUtf8("Protokoll speichern …"));
        QCOMPARE(panel.otherArchiveButton()->text(), QString::fromUtf8("Anderes Archiv …"));
        QCOMPARE(panel.closeButton()->text(), QString::fromUtf8("Schließen"));

        // A single log line is enough to enable saving once the panel has updated.
        model.appendLog("Liste Projektunterlagen.zip\n", "");
        settle();
        QVERIFY(panel.saveLogButton()->isEnabled());

        // A listing started again from the action bar runs under the panel.
        model.busy.set(true);
        settle();
        // The casts give the initializer list a single element type, since the three getters may
        // return different button classes.
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(panel.saveLogButton()),
                                        static_cast<QAbstractButton*>(panel.otherArchiveButton()),
                                        static_cast<QAbstractButton*>(panel.closeButton())}) {
            // Text plus tooltip names the failing button, because the save-log button is
            // identified by its tooltip.
            QVERIFY2(!button->isEnabled(), qPrintable(button->text() + button->toolTip()));
        }

        // The language changes while the panel exists, so the texts must be retranslated live, and
        // they are compared after busy ends.
        model.language.set("en");
        model.busy.set(false);
        settle();
        QCOMPARE(panel.saveLogButton()->toolTip(), QString::fromUtf8("Save log …"));
        QCOMPARE(panel.otherArchiveButton()->text(), QString::fromUtf8("Another archive …"));
        QCOMPARE(panel.closeButton()->text(), QStringLiteral("Close"));
    }

    void headerButtonsCallTheModel() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        loadListing(model);
        // Without a log entry the save-log button stays disabled, and its click would be ignored.
        model.appendLog("Liste\n", "");
        ArchiveContentsPanel panel(preview.model());
        settle();
        panel.otherArchiveButton()->click();
        // PreviewModel counts the open and save panel requests instead of showing real dialogs.
        QCOMPARE(preview.openPanels(), 1);
        panel.saveLogButton()->click();
        QCOMPARE(preview.savePanels(), 1);
        // Both panels were cancelled: the listing stays.
        QVERIFY(model.catalogLoaded.get());
    }

    void escapeClosesTheListingLikeTheCloseButton_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ready");
        // The ready text differs per language, but the model's status string checked below is
        // "Bereit" in both rows.
        QTest::newRow("de") << "de"
                            << "Bereit";
        QTest::newRow("en") << "en"
                            << "Ready";
    }
    void escapeClosesTheListingLikeTheCloseButton() {
        QFETCH(QString, language);
        QFETCH(QString, ready);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // The language is set before the listing loads, so the view starts in that language.
        model.language.set(language.toStdString());
        loadListing(model);
        // The compact window holds the alert back, so the error stays
        // without a message box taking the window's keys.
        model.compactMode.set(true);
        // An error is set so that the test can check that closing clears it as well.
        model.error.set("Das Protokoll konnte nicht gespeichert werden.");
        ContentView view(preview.model());
        QVERIFY(showActive(view));
        settle();
        QVERIFY(view.contentsPanel()->isVisible());

        // Escape goes to the browser table inside the panel; the model is checked right after,
        // without settling, so the reset happens synchronously.
        QTest::keyClick(view.contentsPanel()->browser()->table(), Qt::Key_Escape);
        QVERIFY(model.files.get().empty());
        QVERIFY(model.queue.get().empty());
        QVERIFY(!model.result.get().has_value());
        QVERIFY(!model.error.get().has_value());
        // The model keeps the German status in either language, and the action bar's label shows
        // the translation compared at the end.
        QCOMPARE(model.status.get(), std::string("Bereit"));
        QVERIFY(!model.catalogLoaded.get());
        QVERIFY(!model.listedArchive.get().has_value());
        QVERIFY(model.archiveEntries.get().empty());
        settle();

        // Back to list mode's work area, empty.
        QCOMPARE(model.mode.get(), Mode::list);
        QVERIFY(!view.contentsPanel()->isVisible());
        QVERIFY(view.workArea()->isVisible());
        // With files, queue and result cleared, the file list, the queue card and the reveal
        // button all hide, leaving the work area empty.
        QVERIFY(!view.workArea()->fileList()->isVisible());
        QVERIFY(!view.workArea()->queueCard()->isVisible());
        QVERIFY(!view.actionBar()->revealButton()->isVisible());
        QCOMPARE(view.actionBar()->status()->text(), ready);
    }

    // While busy, Escape must not close the listing: the loaded flag and the single file remain.
    void escapeDoesNothingWhileBusy() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        loadListing(model);
        model.busy.set(true);
        ContentView view(preview.model());
        QVERIFY(showActive(view));
        settle();
        QTest::keyClick(view.contentsPanel()->browser()->table(), Qt::Key_Escape);
        QVERIFY(model.catalogLoaded.get());
        QCOMPARE(model.files.get().size(), std::size_t(1));
    }

    void escapeOnAnotherPageKeepsTheListing() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        loadListing(model);
        model.showSettings.set(true);
        ContentView view(preview.model());
        QVERIFY(showActive(view));
        settle();
        QCOMPARE(view.currentPage(), view.settingsPage());
        // Escape goes to the view itself, because the panel's table is not on the current page;
        // the listing must survive.
        QTest::keyClick(&view, Qt::Key_Escape);
        QVERIFY(model.catalogLoaded.get());
        QCOMPARE(model.files.get().size(), std::size_t(1));
    }

    // click() works on a view that is not shown, so no activation is needed; visibility is then
    // checked relative to the view.
    void closeButtonClosesTheListing() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        loadListing(model);
        ContentView view(preview.model());
        settle();
        view.contentsPanel()->closeButton()->click();
        QVERIFY(model.files.get().empty());
        QVERIFY(!model.catalogLoaded.get());
        QCOMPARE(model.status.get(), std::string("Bereit"));
        settle();
        QVERIFY(view.workArea()->isVisibleTo(&view));
    }
};

// QTEST_MAIN creates the application object; the .moc include is needed because a Q_OBJECT class
// is defined in this .cpp file.
QTEST_MAIN(ContentsPanelTest)
#include "ContentsPanelTest.moc"
