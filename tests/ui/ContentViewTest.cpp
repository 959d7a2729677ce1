// The main window's content: sidebar rules, pages (the about page built
// when first shown), the language switch, the drop zone, the file list, the
// action bar and the error alert.
#include "ui/main/ContentView.h"
#include "PreviewModel.h"
#include "platform/MemorySettingsStore.h"
#include "support/Settle.h"
#include "ui/about/InfoView.h"
#include "ui/components/ActionRowsView.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/components/RoundedTextField.h"
#include "ui/components/SheetOverlay.h"
#include "ui/main/ActionBar.h"
#include "ui/main/DropZone.h"
#include "ui/main/ErrorAlert.h"
#include "ui/main/FileList.h"
#include "ui/main/LanguageSwitch.h"
#include "ui/main/ListingPasswordSheet.h"
#include "ui/main/Sidebar.h"
#include "ui/main/SidebarEntry.h"
#include "ui/main/WorkArea.h"
#include "ui/style/QtStrings.h"
#include "updates/AppUpdates.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

using namespace loomia;

namespace {

using test::settle;

// Joins UTF-8 pieces into one QString; the data rows use it so that literals with umlauts become
// text.
QString text(std::initializer_list<const char*> parts) {
    QString result;
    for (const char* part : parts) {
        result += QString::fromUtf8(part);
    }
    return result;
}

// Sends a drag-enter and then a drop carrying the URLs straight to target, as a real drag would.
// Only the drop's acceptance is returned: a refused enter shows up only through that result.
bool sendDrop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace

class ContentViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The update controller (and with it the updater, its permission request
    // and its scheduled checks) comes to life with the first about page, not
    // with the window.  First here: no about page was built in this process yet.
    void updaterStartsWithTheFirstAboutPage() {
        // Static, so the store and the flag outlive the call: the shared environment keeps a
        // pointer to settings, and the capture-free factory lambda can reach only static locals.
        static MemorySettingsStore settings;
        static bool controllerMade = false;
        // The factory only records that it ran and returns no driver, so the controller comes to
        // life without a real updater.
        AppUpdates::setSharedEnvironment({&settings,
                                          [](SettingsStore&) -> std::unique_ptr<updates::UpdateDriver> {
                                              controllerMade = true;
                                              return nullptr;
                                          },
                                          std::nullopt});
        PreviewModel preview;
        ContentView view(preview.model());
        view.show();
        settle();
        // Settings is visited first to show that only the about page, and not any change of page,
        // builds the controller.
        view.sidebar()->settingsEntry()->click();
        settle();
        QVERIFY(!controllerMade);
        // infoView() stays null until the about page is first shown.
        QVERIFY(!view.infoView());
        view.sidebar()->infoEntry()->click();
        settle();
        QVERIFY(controllerMade);
        QVERIFY(view.infoView());
        QVERIFY(view.infoView()->isVisible());
    }

    void choosingTheCurrentModeLeavesThePageAndKeepsTheInputs() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        model.files.set({"/tmp/a.txt"});
        model.password.set("geheim");
        model.showSettings.set(true);
        settle();
        QCOMPARE(view.currentPage(), view.settingsPage());

        // Clicking the mode that is already current only returns to the mode page: the chosen file
        // stays.
        view.sidebar()->modeEntry(0)->click(); // pack, the current mode
        settle();
        QCOMPARE(view.currentPage(), view.modePage());
        QCOMPARE(model.files.get().size(), std::size_t(1));

        // A different mode clears files and queue but keeps options such as the password.
        view.sidebar()->modeEntry(1)->click(); // unpack: inputs go, options stay
        settle();
        QCOMPARE(model.mode.get(), Mode::unpack);
        QVERIFY(model.files.get().empty());
        QVERIFY(model.queue.get().empty());
        QCOMPARE(model.password.get(), std::string("geheim"));
        QVERIFY(view.sidebar()->modeEntry(1)->selected());
        QVERIFY(!view.sidebar()->modeEntry(0)->selected());
    }

    void pageEntriesSetTheirFlagAfterClearingTheOther() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        // No settle between the clicks: the model flags change as soon as an entry is clicked,
        // while the page switch waits for settle.
        view.sidebar()->settingsEntry()->click();
        QVERIFY(model.showSettings.get());
        view.sidebar()->infoEntry()->click();
        // Choosing about clears showSettings, so sidebar clicks never leave both flags set.
        QVERIFY(!model.showSettings.get());
        QVERIFY(model.showInfo.get());
        settle();
        QCOMPARE(view.currentPage(), view.infoPage());
        QVERIFY(view.sidebar()->infoEntry()->selected());
        QVERIFY(!view.sidebar()->modeEntry(0)->selected());

        // Both set by someone else: settings wins.
        model.showSettings.set(true);
        settle();
        // showInfo is still true at this point, so both flags are set and the settings page is the
        // one shown.
        QCOMPARE(view.currentPage(), view.settingsPage());
        // The entries carry fixed object names, so they can be found by name.
        QCOMPARE(view.sidebar()->settingsEntry()->objectName(), QStringLiteral("sidebar.settings"));
        QCOMPARE(view.sidebar()->infoEntry()->objectName(), QStringLiteral("sidebar.info"));
    }

    void whileBusyOnlyTheLanguageSwitchWorks() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        // busy locks the mode entries, the page entries and the choose button, while the language
        // switch stays usable.
        model.busy.set(true);
        settle();
        for (int index = 0; index < 4; ++index) {
            QVERIFY(!view.sidebar()->modeEntry(index)->isEnabled());
        }
        QVERIFY(!view.sidebar()->settingsEntry()->isEnabled());
        QVERIFY(!view.sidebar()->infoEntry()->isEnabled());
        QVERIFY(!view.workArea()->dropZone()->chooseButton()->isEnabled());
        QVERIFY(view.languageSwitch()->isEnabled());

        // Segment 1 is English: the model changes on the click, and the texts follow after settle.
        view.languageSwitch()->segment(1)->click();
        QCOMPARE(model.language.get(), std::string("en"));
        settle();
        QCOMPARE(view.workArea()->title()->text(), QStringLiteral("Create"));
        QCOMPARE(view.actionBar()->cancelButton()->text(), QStringLiteral("Cancel"));
        // Every text of the window at once, the disabled ones included.
        QCOMPARE(view.sidebar()->modeEntry(1)->text(), QStringLiteral("Extract"));
        QCOMPARE(view.sidebar()->settingsEntry()->text(), QStringLiteral("Settings"));
        QCOMPARE(view.sidebar()->infoEntry()->text(), QStringLiteral("About"));
        QCOMPARE(view.actionBar()->status()->text(), QStringLiteral("Ready"));
        QCOMPARE(view.workArea()->dropZone()->mainLine()->text(),
                 QStringLiteral("Drop files & folders here"));
        QVERIFY(!view.sidebar()->modeEntry(1)->isEnabled());
        // isVisibleTo(&view) judges visibility relative to the view, which is never shown here;
        // while busy, cancel stands where the primary button would be.
        QVERIFY(view.actionBar()->cancelButton()->isVisibleTo(&view));
        QVERIFY(!view.actionBar()->primaryButton()->isVisibleTo(&view));
    }

    // However a segment is worked (a click, or a screen reader's toggle),
    // its language is chosen and only the chosen one shows checked.
    void everyWayOfChoosingALanguage_data() {
        QTest::addColumn<QString>("action");
        // An empty action means a plain click.
        QTest::newRow("click") << QString();
        QTest::newRow("accessible toggle") << QAccessibleActionInterface::toggleAction();
    }
    void everyWayOfChoosingALanguage() {
        QFETCH(QString, action);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        settle();
        const LanguageSwitch& language = *view.languageSwitch();
        // work operates one segment, either by click or through its accessible action interface. A
        // QVERIFY inside the lambda returns only from the lambda, so a failure is recorded while
        // the test body runs on.
        const auto work = [&](int index) {
            QAbstractButton* segment = language.segment(index);
            if (action.isEmpty()) {
                segment->click();
                return;
            }
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(segment);
            QVERIFY(accessible && accessible->actionInterface());
            // On failure the message lists the action names the segment does offer.
            QVERIFY2(accessible->actionInterface()->actionNames().contains(action),
                     qPrintable(accessible->actionInterface()->actionNames().join(',')));
            accessible->actionInterface()->doAction(action);
        };
        const auto checked = [&] {
            return QList<bool>{language.segment(0)->isChecked(), language.segment(1)->isChecked()};
        };
        work(1);
        settle();
        QCOMPARE(model.language.get(), std::string("en"));
        QCOMPARE(checked(), (QList<bool>{false, true}));
        QCOMPARE(view.workArea()->title()->text(), QStringLiteral("Create"));
        // The chosen one again: it stays chosen.
        work(1);
        settle();
        QCOMPARE(model.language.get(), std::string("en"));
        QCOMPARE(checked(), (QList<bool>{false, true}));
        work(0);
        settle();
        QCOMPARE(model.language.get(), std::string("de"));
        QCOMPARE(checked(), (QList<bool>{true, false}));
    }

    // A page that comes back (another mode, the work area after a listing,
    // settings after about) opens at its top, with its title in view.
    void pagesOpenAtTheirTop() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // The two files are set before the view is made, so at 800 by 560 the work area has enough
        // content to scroll.
        model.files.set({"/tmp/a.pdf", "/tmp/b.pdf"});
        ContentView view(preview.model());
        view.resize(800, 560);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
        QScrollBar& work = *view.workArea()->verticalScrollBar();
        QVERIFY(work.maximum() > 0);
        // scrolledDown moves to the bottom and reports whether the page moved. Each check below
        // first proves the page was scrolled, so a value of 0 afterwards can only come from a
        // reset.
        const auto scrolledDown = [&work] {
            work.setValue(work.maximum());
            settle();
            return work.value() > 0;
        };
        // Another mode.
        QVERIFY(scrolledDown());
        QTest::mouseClick(view.sidebar()->modeEntry(1), Qt::LeftButton);
        settle();
        QCOMPARE(work.value(), 0);
        // The list mode's work area after a closed listing.
        QTest::mouseClick(view.sidebar()->modeEntry(2), Qt::LeftButton);
        // Six archives in list mode give the work area enough rows to scroll.
        model.files.set({"/tmp/a.zip", "/tmp/b.zip", "/tmp/c.zip", "/tmp/d.zip", "/tmp/e.zip", "/tmp/f.zip"});
        settle();
        QVERIFY(scrolledDown());
        // A listed archive with a loaded catalog makes an open listing; closeListing then brings
        // the work area back.
        model.listedArchive.set(std::filesystem::path("/tmp/a.zip"));
        model.catalogLoaded.set(true);
        settle();
        model.closeListing();
        settle();
        QCOMPARE(work.value(), 0);
        // The about page after the settings page.
        model.showInfoPage();
        settle();
        QScrollBar& about = *view.infoView()->verticalScrollBar();
        // Polls until the about page, built when first shown, has content taller than its
        // viewport.
        QTRY_VERIFY(about.maximum() > 0);
        about.setValue(about.maximum());
        // Settings is shown in between, so about counts as a page that comes back.
        model.showSettingsPage();
        settle();
        model.showInfoPage();
        settle();
        QCOMPARE(about.value(), 0);
        // The same mode again keeps its place.
        model.showWorkArea(Mode::list);
        model.files.set({"/tmp/a.zip", "/tmp/b.zip", "/tmp/c.zip", "/tmp/d.zip", "/tmp/e.zip", "/tmp/f.zip"});
        settle();
        QTRY_VERIFY(scrolledDown());
        const int kept = work.value();
        // Changing the log does not switch page, so the scroll position must stay where it was.
        model.log.set("Loomia\n");
        settle();
        QCOMPARE(work.value(), kept);
    }

    void dropZoneMainLine_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hint");
        QTest::newRow("pack, none, de")
            << "de" << int(Mode::pack) << 0 << text({"Dateien & Ordner hier ablegen"}) << false;
        QTest::newRow("pack, none, en")
            << "en" << int(Mode::pack) << 0 << "Drop files & folders here" << false;
        QTest::newRow("test, none, de") << "de" << int(Mode::test) << 0 << "Archiv hier ablegen" << true;
        // Singular and plural differ in the noun, and the count is part of the text.
        QTest::newRow("one, de") << "de" << int(Mode::pack) << 1 << text({"1 Element ausgewählt"}) << false;
        QTest::newRow("two, de") << "de" << int(Mode::pack) << 2 << text({"2 Elemente ausgewählt"}) << false;
        QTest::newRow("one, en") << "en" << int(Mode::unpack) << 1 << "1 item selected" << true;
        QTest::newRow("two, en") << "en" << int(Mode::pack) << 2 << "2 items selected" << false;
    }
    void dropZoneMainLine() {
        QFETCH(QString, language);
        QFETCH(int, mode);
        QFETCH(int, files);
        QFETCH(QString, line);
        QFETCH(bool, hint);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // The model is set up before the zone is built, so the zone's first texts are checked with
        // no settle.
        model.language.set(language.toStdString());
        model.mode.set(Mode(mode));
        std::vector<std::filesystem::path> chosen;
        for (int index = 0; index < files; ++index) {
            // Paths run /tmp/file0.zip, /tmp/file1.zip and so on; only their number matters.
            chosen.emplace_back("/tmp/file" + std::to_string(index) + ".zip");
        }
        model.files.set(chosen);
        DropZone zone(preview.model());
        QCOMPARE(zone.mainLine()->text(), line);
        // isVisibleTo(&zone) is used because the zone itself is never shown.
        QCOMPARE(zone.hint()->isVisibleTo(&zone), hint);
    }

    void dropsReachTheModelInOrderAndFailWhileBusy() {
        QTemporaryDir dir;
        // b.txt is dropped before a.txt, the reverse of alphabetical order, so a model that sorted
        // the paths would fail the comparison below.
        const QString first = dir.filePath("b.txt");
        const QString second = dir.filePath("a.txt");
        for (const QString& path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        DropZone zone(preview.model());
        QVERIFY(sendDrop(&zone, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
        QCOMPARE(model.files.get(),
                 (std::vector<std::filesystem::path>{first.toStdString(), second.toStdString()}));
        // The drop-target state is cleared once the drop is over.
        QVERIFY(!zone.dropTarget());

        model.busy.set(true);
        // While busy the drop is refused and the two earlier files stay; c.txt is never created.
        QVERIFY(!sendDrop(&zone, {QUrl::fromLocalFile(dir.filePath("c.txt"))}));
        QCOMPARE(model.files.get().size(), std::size_t(2));
    }

    void dropOfAFileManagersUriList() {
        // A file manager sends percent-encoded file URLs, one a line, CRLF-separated.
        QTemporaryDir dir;
        const QString spaced = dir.filePath(QString::fromUtf8("Sommer Fotos ä.txt"));
        const QString folder = dir.filePath("Ordner");
        QVERIFY(QDir().mkdir(folder));
        QFile file(spaced);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray list = QUrl::fromLocalFile(spaced).toEncoded() + "\r\n" +
                                QUrl::fromLocalFile(folder).toEncoded() + "\r\n";
        QVERIFY(list.contains("%20"));
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        DropZone zone(preview.model());
        QMimeData data;
        // Only raw text/uri-list bytes are set, as a file manager sends them, not through setUrls.
        data.setData(QStringLiteral("text/uri-list"), list);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&zone, &enter);
        // The enter must be accepted and mark the zone as the drop target before the drop arrives.
        QVERIFY(enter.isAccepted());
        QVERIFY(zone.dropTarget());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&zone, &drop);
        QVERIFY(drop.isAccepted());
        // The decoded paths, with space and umlaut, must match the original paths exactly and keep
        // their order.
        QCOMPARE(model.files.get(), (std::vector<std::filesystem::path>{toPath(spaced), toPath(folder)}));
        QVERIFY(!zone.dropTarget());
    }

    void removingTheLastFileEmptiesListAndQueue() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.files.set({"/tmp/x.zip"});
        // A completed queue item for the same archive; removing the last file must empty the queue
        // too.
        model.queue.set({ArchiveQueueItem{
            .id = 0, .archive = "/tmp/x.zip", .state = ArchiveQueueItem::State::completed}});
        ContentView view(preview.model());
        view.show();
        settle();
        QVERIFY(view.workArea()->fileList()->isVisible());
        ActionRowsView& rows = *view.workArea()->fileList()->rows();
        const QModelIndex first = rows.model()->index(0, 0);
        // Rows are painted by a delegate, so the remove button is a rectangle the delegate
        // reports, not a widget; the click goes to the viewport at its centre.
        const auto& delegate = *qobject_cast<const ActionRowDelegate*>(rows.itemDelegate());
        // actionRect returns an optional, which is dereferenced on the assumption that the first
        // row has an action.
        const QRect remove = *delegate.actionRect(first, rows.visualRect(first));
        QCOMPARE(delegate.toolTip(first, rows.visualRect(first), remove.center()),
                 QStringLiteral("Entfernen"));
        QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, remove.center());
        settle();
        QVERIFY(model.files.get().empty());
        QVERIFY(model.queue.get().empty());
        QVERIFY(!view.workArea()->fileList()->isVisible());
        // With no files left, the drop zone shows its choose label again.
        QCOMPARE(view.workArea()->dropZone()->chooseButton()->text(), QString::fromUtf8("Auswählen …"));
    }

    void primaryButtonNeedsFilesAndADestination_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<bool>("enabled");
        // Rows give mode, whether a file is set, whether a destination is set, and expected
        // enablement: list and test need only a file, pack and unpack need both.
        QTest::newRow("pack, nothing") << int(Mode::pack) << false << true << false;
        QTest::newRow("pack, no destination") << int(Mode::pack) << true << false << false;
        QTest::newRow("pack, ready") << int(Mode::pack) << true << true << true;
        QTest::newRow("unpack, no destination") << int(Mode::unpack) << true << false << false;
        QTest::newRow("list, a file alone") << int(Mode::list) << true << false << true;
        QTest::newRow("test, a file alone") << int(Mode::test) << true << false << true;
        QTest::newRow("test, nothing") << int(Mode::test) << false << false << false;
    }
    void primaryButtonNeedsFilesAndADestination() {
        QFETCH(int, mode);
        QFETCH(bool, files);
        QFETCH(bool, destination);
        QFETCH(bool, enabled);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode(mode));
        // Both destinations are set alike, so the row's flag holds whichever one the mode reads.
        model.packDestination.set(destination ? std::optional<std::filesystem::path>("/tmp") : std::nullopt);
        model.unpackDestination.set(destination ? std::optional<std::filesystem::path>("/tmp")
                                                : std::nullopt);
        if (files) {
            model.files.set({"/tmp/a.zip"});
        }
        ActionBar bar(preview.model());
        QCOMPARE(bar.primaryButton()->isEnabled(), enabled);
        // Pack expects a German label; every other mode expects the mode's raw value as text.
        QCOMPARE(bar.primaryButton()->text(),
                 Mode(mode) == Mode::pack ? QStringLiteral("Archiv erstellen")
                                          : QString::fromStdString(std::string(rawValue(Mode(mode)))));
    }

    void errorMessageNamesNoRarTool_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("shown");
        // Tool and vendor names are replaced whatever their case, as the mixed row shows with
        // unRar and RarLab.
        QTest::newRow("UnRAR") << "UnRAR meldet einen Fehler."
                               << "Archivwerkzeug meldet einen Fehler.";
        QTest::newRow("RARLAB") << "Lizenz von RARLAB"
                                << "Lizenz von Werkzeuganbieter";
        QTest::newRow("mixed") << "unRar und RarLab"
                               << "Archivwerkzeug und Werkzeuganbieter";
    }
    void errorMessageNamesNoRarTool() {
        QFETCH(QString, error);
        QFETCH(QString, shown);
        PreviewModel preview;
        preview.model()->error.set(error.toStdString());
        // message takes only the model, so no view is needed here.
        QCOMPARE(ErrorAlert::message(*preview.model()), shown);
    }

    void alertWaitsForTheCompactWindowToGo() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        view.show();
        // While compactMode is on, the error waits and no box is made.
        model.compactMode.set(true);
        model.error.set("Etwas ging schief.");
        settle();
        QVERIFY(!view.errorAlert()->box());

        // Leaving compact mode brings up the pending error.
        model.compactMode.set(false);
        settle();
        QMessageBox* box = view.errorAlert()->box();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Hinweis"));
        QCOMPARE(box->informativeText(), QStringLiteral("Etwas ging schief."));
        // Answering the box clears the error in the model.
        box->buttons().front()->click();
        settle();
        QVERIFY(!model.error.get().has_value());
    }

    // A listing that needs a password asks in a sheet over the window: the
    // field takes the typing, Return answers, Escape declines; an extraction
    // asks in the progress window instead.
    void aListingAsksForItsPasswordInASheet() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::list);
        ContentView view(preview.model());
        view.resize(800, 620);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // answers collects each callback result in order; nullopt means the user declined.
        std::vector<std::optional<std::string>> answers;
        const auto ask = [&](bool wrong) {
            model.beginPasswordEntry("/tmp/namen.7z", wrong, [&answers](std::optional<std::string> answer) {
                answers.push_back(answer);
            });
            settle();
        };
        ask(false);
        QVERIFY(view.passwordOverlay()->isVisible());
        auto* sheet = qobject_cast<ListingPasswordSheet*>(view.passwordOverlay()->sheet());
        QVERIFY(sheet);
        // Laid out with its texts and controls, also the first time it is shown.
        QVERIFY(sheet->height() >= sheet->field()->geometry().bottom());
        QVERIFY(sheet->confirmButton()->isVisible());
        QVERIFY(sheet->field()->hasFocus());
        // Confirm stays disabled while the field is empty and is enabled once there is text.
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClicks(sheet->field(), "geheim");
        settle();
        QVERIFY(sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet->field(), Qt::Key_Return);
        settle();
        QCOMPARE(answers, (std::vector<std::optional<std::string>>{"geheim"}));
        QVERIFY(!view.passwordOverlay()->isVisible());

        ask(true);
        // The sheet is fetched again, since a new request may come with a new sheet.
        sheet = qobject_cast<ListingPasswordSheet*>(view.passwordOverlay()->sheet());
        QVERIFY(sheet->findChild<QLabel*>() != nullptr);
        // A retry starts with an empty field, not with the earlier answer.
        QVERIFY(sheet->field()->text().isEmpty());
        QTest::keyClick(sheet->field(), Qt::Key_Escape);
        settle();
        QCOMPARE(answers.back(), std::nullopt);
        QVERIFY(!view.passwordOverlay()->isVisible());

        model.mode.set(Mode::unpack);
        // In unpack mode the request shows no sheet over the main window; finishPasswordEntry then
        // ends the entry this request began.
        ask(false);
        QVERIFY(!view.passwordOverlay()->isVisible());
        model.finishPasswordEntry(true);
    }

    void windowCannotShrinkBelowItsMinimum() {
        PreviewModel preview;
        ContentView view(preview.model());
        // A minimum size of 760 by 560 is set on the view itself.
        QCOMPARE(view.minimumSize(), QSize(760, 560));
    }
};

QTEST_MAIN(ContentViewTest)
#include "ContentViewTest.moc"
