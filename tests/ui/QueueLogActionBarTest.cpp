// The extract mode's queue card, the log section and the action bar: what
// each shows in which state, and what their buttons reach.
#include "PreviewModel.h"
#include "platform/DesktopServices.h"
#include "support/Settle.h"
#include "ui/components/ActionRowsView.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ContentView.h"
#include "ui/main/LogSection.h"
#include "ui/main/QueueCard.h"
#include "ui/main/QueueRowDelegate.h"
#include "ui/main/QueueRowsModel.h"
#include "ui/main/WorkArea.h"
#include "ui/style/TextStyles.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace loomia;
using test::settle;

namespace {

using State = ArchiveQueueItem::State;

// Records reveals instead of asking a file manager.
struct RecordingDesktop final : DesktopServices {
    // Keeps each path it is asked to reveal and reports success, so a test can check which output
    // a button reached without any window opening.
    bool reveal(const std::filesystem::path& item) override {
        revealed.push_back(item);
        return true;
    }
    // Opening a folder is accepted but not recorded, since these tests only look at reveals.
    bool openFolder(const std::filesystem::path&) override { return true; }
    // Paths kept in call order; tests compare the whole vector, so an extra or repeated reveal
    // fails the comparison.
    std::vector<std::filesystem::path> revealed;
};

// What the queue card shows, in reading order: its title, then per row the
// number, the name, the state, the message and the reveal button's title.
QStringList shownTexts(const QueueCard& card) {
    // Labels come first, then the painted rows, matching the order in which the expected lists are
    // written.
    QStringList texts;
    for (const QLabel* text : card.findChildren<QLabel*>()) {
        // Empty labels are skipped so that labels with no text add no blank entries to the
        // comparison.
        if (!text->text().isEmpty()) {
            texts.append(text->text());
        }
    }
    // Row texts are read from the model rather than from widgets, because the delegate paints the
    // rows and has no child labels to find.
    const QueueRowsModel& rows = *card.rowsModel();
    for (int index = 0; index < rows.rowCount(); ++index) {
        const QueueRowsModel::Row& row = rows.row(index);
        // Each row gives its number with a trailing dot, its name and its state word; the item
        // with id 4 shows as "5." in itemStatesInBothLanguages.
        texts << QString::number(row.number) + '.' << row.name << rows.stateText(row);
        // Message and reveal title are added only when the row has them, so a waiting row with
        // neither adds exactly three entries.
        if (row.message) {
            texts << rows.messageText(row);
        }
        if (row.output) {
            texts << rows.revealText();
        }
    }
    return texts;
}

// The cast relies on the card having installed a QueueRowDelegate on its rows view.
const QueueRowDelegate& rowDelegate(const QueueCard& card) {
    return *qobject_cast<const QueueRowDelegate*>(card.rows()->itemDelegate());
}

// The reveal buttons of the queue's rows, where the card paints them.
QList<QRect> revealButtons(const QueueCard& card) {
    // Rects are in viewport coordinates, as visualRect gives them, which is where the click test
    // sends its mouse press.
    QList<QRect> buttons;
    const ActionRowsView& view = *card.rows();
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        // actionRect gives no value for a row without a button, so only rows that have an output
        // add a rect.
        if (const std::optional<QRect> button = rowDelegate(card).actionRect(index, view.visualRect(index))) {
            buttons.append(*button);
        }
    }
    return buttons;
}

} // namespace

// Each slot builds its own PreviewModel and widgets, so no state carries from one case to the
// next; settle() is called after model changes, before widgets are read.
class QueueLogActionBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each data row pairs a language code with the expected card title and waiting word, so one
    // test body checks both languages.
    void waitingListBeforeARun_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("waiting");
        QTest::newRow("de") << "de"
                            << "Archiv-Warteschlange"
                            << "Wartet";
        QTest::newRow("en") << "en"
                            << "Archive queue"
                            << "Waiting";
    }
    void waitingListBeforeARun() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, waiting);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.language.set(language.toStdString());
        model.mode.set(Mode::unpack);
        // Only files are set, no queue: each file still becomes a waiting row, numbered from 1 in
        // list order and shown by its file name alone.
        model.files.set({"/tmp/eins.zip", "/tmp/zwei.7z"});
        RecordingDesktop desktop;
        // The card is built after the model is filled, so its first texts already come from these
        // values.
        QueueCard card(preview.model(), desktop);
        QCOMPARE(shownTexts(card), (QStringList{title, "1.", "eins.zip", waiting, "2.", "zwei.7z", waiting}));
        // No row has an output yet, so no reveal button is painted.
        QVERIFY(revealButtons(card).isEmpty());
    }

    // The state travels as an int and is cast back with State(state), so the column needs no meta
    // type registered for the enum.
    void itemStatesInBothLanguages_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        QTest::newRow("waiting") << int(State::waiting) << "Wartet"
                                 << "Waiting";
        QTest::newRow("running") << int(State::running) << QString::fromUtf8("Läuft") << "Running";
        QTest::newRow("completed") << int(State::completed) << "Fertig"
                                   << "Finished";
        QTest::newRow("failed") << int(State::failed) << "Fehlgeschlagen"
                                << "Failed";
        // No English row: it stays German.
        QTest::newRow("cancelled") << int(State::cancelled) << "Abgebrochen"
                                   << "Abgebrochen";
    }
    void itemStatesInBothLanguages() {
        QFETCH(int, state);
        QFETCH(QString, german);
        QFETCH(QString, english);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        // A queue set directly replaces the file list; its one item with id 4 must show as number
        // 5.
        model.queue.set({ArchiveQueueItem{.id = 4, .archive = "/tmp/fotos.zip", .state = State(state)}});
        RecordingDesktop desktop;
        QueueCard card(preview.model(), desktop);
        // No language is set here, so the first check shows what the card shows by default:
        // German.
        QCOMPARE(shownTexts(card), (QStringList{"Archiv-Warteschlange", "5.", "fotos.zip", german}));
        // The language changes on a card that already exists, so its title and state words must be
        // retexted in place.
        model.language.set("en");
        settle();
        QCOMPARE(shownTexts(card), (QStringList{"Archive queue", "5.", "fotos.zip", english}));
    }

    void messageSitsAboveTheRevealButtonWhichOnlyAnOutputHas() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        // Long enough to need more than three lines at this card width, so the check below shows
        // that the message is cut off at three lines.
        const std::string longMessage =
            "Das Archiv ist beschädigt oder unvollständig. Ein Teil der Dateien konnte entpackt werden, "
            "der Rest fehlt; prüfe das Archiv und lade es gegebenenfalls erneut herunter, bevor du es noch "
            "einmal entpackst. Diese Meldung ist absichtlich so lang, dass sie mehr als drei Zeilen "
            "bräuchte.";
        // Both items failed, but only the first has an output, so exactly one reveal button should
        // be painted.
        model.queue.set({
            ArchiveQueueItem{.id = 0,
                             .archive = "/tmp/a.zip",
                             .state = State::failed,
                             .output = "/tmp/out/a",
                             .message = longMessage},
            ArchiveQueueItem{.id = 1, .archive = "/tmp/b.zip", .state = State::failed, .message = "Kaputt."},
        });
        model.busy.set(true); // the reveal button works during a run as well
        RecordingDesktop desktop;
        QueueCard card(preview.model(), desktop);
        // A real size and a shown card are needed for the delegate to lay out row geometry.
        card.resize(420, 600);
        card.show();
        settle();

        const QList<QRect> buttons = revealButtons(card);
        QCOMPARE(buttons.size(), 1);
        const QRect reveal = buttons.front();
        // Compared through UiText::tr rather than a literal, so the expected title is the one the
        // current language gives.
        QVERIFY(shownTexts(card).contains(UiText::tr(model, "Im Finder zeigen")));
        const QModelIndex first = card.rowsModel()->index(0);
        const QRect message = *rowDelegate(card).messageRect(first, card.rows()->visualRect(first));
        // The caption font's line spacing is the unit: the message area must be two to three lines
        // high and sit wholly above the button.
        const int lineSpacing = QFontMetrics(textFont(TextStyle::caption)).lineSpacing();
        QVERIFY(message.bottom() < reveal.top());
        QVERIFY(message.height() <= 3 * lineSpacing);
        QVERIFY(message.height() >= 2 * lineSpacing);
        // A click at the painted button's centre must reach the first item's output path and
        // nothing else.
        QTest::mouseClick(card.rows()->viewport(), Qt::LeftButton, {}, reveal.center());
        QCOMPARE(desktop.revealed, (std::vector<std::filesystem::path>{"/tmp/out/a"}));
        // The second row has no output and so no button, yet its short message is still shown.
        QVERIFY(shownTexts(card).contains(QStringLiteral("Kaputt.")));
    }

    // Every extraction runs in the compact window while the main window is
    // hidden, so the queue card gets its rows while the work area is not on
    // screen, and the work area may then be narrower than when the list was
    // last measured (a window made smaller, the page's scroll bar come up).
    // Shown, the list is as tall as its rows at the width it has: the last
    // block (its message, its button) is never cut off.
    void queueFilledWhileHiddenShowsEveryBlock_data() {
        // Chooses whether the last row ends in a message (cancelled) or in a reveal button
        // (completed), the two ways a block can end.
        QTest::addColumn<bool>("lastCancelled");
        QTest::newRow("last with its button") << false;
        QTest::newRow("last with its message") << true;
    }
    void queueFilledWhileHiddenShowsEveryBlock() {
        QFETCH(bool, lastCancelled);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.files.set({"/tmp/projekt.7z", "/tmp/kaputt.zip", "/tmp/backup.tar.gz"});
        RecordingDesktop desktop;
        // The card sits in a window's layout with a stretch below it, so its width follows the
        // window and its height is its own.
        QWidget window;
        auto* card = new QueueCard(preview.model(), desktop);
        auto* stack = new QVBoxLayout(&window);
        stack->addWidget(card);
        stack->addStretch();
        window.resize(560, 500);
        window.show();
        settle();
        // The list width while the queue is still empty, measured at a window width of 560.
        const int wide = card->rows()->width();
        window.hide();

        // A message that takes one line at the list's width and two once the
        // list is 12 narrower.
        const QFontMetrics caption(textFont(TextStyle::caption));
        // The loop appends " i" until the message is wider than the narrow width; for a narrow
        // width of 400 it stops at the first length above 400, and the next check makes sure that
        // length still fits the wide width.
        const int narrow = wide - 12;
        QString message = QStringLiteral("Vorgang");
        while (caption.horizontalAdvance(message) <= narrow) {
            message += QStringLiteral(" i");
        }
        QVERIFY(caption.horizontalAdvance(message) < wide);
        // The queue is filled while the window is hidden, so the rows are first measured at the
        // old, wider width.
        model.queue.set({
            ArchiveQueueItem{.id = 0,
                             .archive = "/tmp/projekt.7z",
                             .state = State::completed,
                             .output = "/tmp/out/projekt"},
            ArchiveQueueItem{.id = 1,
                             .archive = "/tmp/kaputt.zip",
                             .state = State::failed,
                             .message = message.toStdString()},
            lastCancelled ? ArchiveQueueItem{.id = 2,
                                             .archive = "/tmp/backup.tar.gz",
                                             .state = State::cancelled,
                                             .message = message.toStdString()}
                          : ArchiveQueueItem{.id = 2,
                                             .archive = "/tmp/backup.tar.gz",
                                             .state = State::completed,
                                             .output = "/tmp/out/backup"},
        });
        settle();
        // The window shrinks by the same 12 pixels as the narrow width before it shows again.
        window.resize(560 - 12, 500);
        window.show();
        settle();

        const ActionRowsView& list = *card->rows();
        // Confirms that the list lost exactly the 12 pixels, so the message now needs two lines.
        QCOMPARE(list.width(), narrow);
        const QueueRowDelegate& rows = rowDelegate(*card);
        // Each row must start where the previous one ended and be as high as the delegate measures
        // at the narrow width, which shows the rows were measured again.
        int bottom = 0;
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            const QRect shown = list.visualRect(list.model()->index(row, 0));
            QCOMPARE(shown.top(), bottom);
            QCOMPARE(shown.height(), rows.rowHeight(row, narrow));
            bottom = shown.bottom() + 1;
        }
        const QModelIndex last = list.model()->index(2, 0);
        const QRect lastRow = list.visualRect(last);
        const std::optional<QRect> lastPart =
            lastCancelled ? rows.messageRect(last, lastRow) : rows.actionRect(last, lastRow);
        QVERIFY(lastPart);
        // On failure the message prints where the last block ends against the list height.
        QVERIFY2(lastPart->bottom() < list.height(),
                 qPrintable(QStringLiteral("the last block ends at %1 in a list %2 high")
                                .arg(lastPart->bottom() + 1)
                                .arg(list.height())));
        // The list is the sum of the row heights less one gap; with rows of 60, 80 and 60 it would
        // be 200 minus the gap.
        QCOMPARE(list.height(), bottom - QueueRowDelegate::gap);
    }

    // With an empty log the section is hidden inside the built view.
    void logSectionShowsOnlyWithALog() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        settle();
        LogSection* log = view.workArea()->logSection();
        QVERIFY(!log->isVisibleTo(&view));

        // Appending a line is enough to show the section; the button texts are checked in German,
        // the default language.
        model.appendLog("Packe a.txt\n", "");
        settle();
        QVERIFY(log->isVisibleTo(&view));
        QCOMPARE(log->saveButton()->text(), QString::fromUtf8("Protokoll speichern …"));
        QCOMPARE(log->clearButton()->text(), QString::fromUtf8("Protokoll löschen"));
        QCOMPARE(log->disclosure()->text(), QStringLiteral("Protokoll"));
        QVERIFY(!log->disclosure()->isChecked()); // closed when the view is built

        // A running job disables both save and clear.
        model.busy.set(true);
        settle();
        QVERIFY(!log->saveButton()->isEnabled());
        QVERIFY(!log->clearButton()->isEnabled());
        model.busy.set(false);
        model.language.set("en");
        settle();
        QCOMPARE(log->saveButton()->text(), QString::fromUtf8("Save log …"));
        QCOMPARE(log->clearButton()->text(), QStringLiteral("Clear log"));
        QCOMPARE(log->disclosure()->text(), QStringLiteral("Log"));

        // Clearing from the button empties the model's log, and the section hides again.
        log->clearButton()->click();
        settle();
        QVERIFY(model.log.get().empty());
        QVERIFY(!log->isVisibleTo(&view));
    }

    void longLogLinesScrollSideways() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // A 600-character line, far wider than the 500-pixel section.
        const std::string wide(600, 'x');
        model.appendLog("kurz\n" + wide + "\n", "");
        LogSection log(preview.model());
        log.resize(500, 260);
        log.show();
        // The disclosure must be clicked to open the section before its text view is visible.
        log.disclosure()->click();
        settle();
        QVERIFY(log.text()->isVisible());
        // The text view's parent is fixed at 180 pixels high, whatever the section's height.
        QCOMPARE(log.text()->parentWidget()->height(), 180);
        // The log uses the system's fixed-width font, so its columns line up.
        QCOMPARE(log.text()->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QVERIFY(log.text()->isReadOnly());
        QVERIFY(log.text()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The wide line stays one line and the view scrolls to reach its end.
        const QTextBlock line = log.text()->document()->findBlockByNumber(1);
        QCOMPARE(line.text().size(), qsizetype(wide.size()));
        // A single layout line means the line is not wrapped; the positive scroll maximum shows
        // that its end is reached by scrolling.
        QCOMPARE(line.layout()->lineCount(), 1);
        QVERIFY(log.text()->horizontalScrollBar()->maximum() > 0);

        // Appending keeps what is shown and adds the new line at the end.
        model.appendLog("neu\n", "");
        // QTRY_COMPARE waits, since the appended text may reach the view only after the event loop
        // runs; the view must then hold the whole log.
        QTRY_COMPARE(log.text()->toPlainText(), QString::fromStdString(model.log.get()));
    }

    // A status longer than two lines of the status column ends in "…"
    // instead of losing its end unseen; the whole text stays its tooltip.
    void aLongStatusEndsInAnEllipsis() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        const QString full =
            QStringLiteral("Abgebrochen · unvollständige Ausgabedateien können vorhanden sein "
                           "· Protokoll gelöscht. · Protokoll gespeichert.");
        // Set before the bar is built, so the bar's first layout already has the long text.
        model.status.set(full.toStdString());
        ActionBar bar(preview.model());
        bar.resize(800, bar.sizeHint().height());
        bar.show();
        settle();
        MiddleElidedLabel& status = *bar.status();
        // Even in an 800-pixel bar the status column stays at most 210 wide.
        QVERIFY(status.width() <= 210);
        QCOMPARE(status.toolTip(), full);
        QCOMPARE(status.accessibleName(), full);
        // The shown text is exactly two lines, the second ending in the ellipsis character U+2026.
        const QStringList lines = status.text().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.back().endsWith(QChar(0x2026)), qPrintable(status.text()));
        // Dropping the ellipsis, joining the lines and taking the first four words must give the
        // start of the full text, so the text is cut at its end, not its start.
        QVERIFY(full.startsWith(status.text().chopped(1).replace('\n', ' ').simplified().section(' ', 0, 3)));
        // Both lines show whole, in a label as tall as they are.
        for (const QString& line : lines) {
            // Each shown line fits the label's contents width, so none is clipped.
            QVERIFY(status.fontMetrics().horizontalAdvance(line) <= status.contentsRect().width());
        }
        // The label is at least two font heights tall, so both lines are visible.
        QVERIFY(status.height() >= 2 * status.fontMetrics().height());
    }

    // With one file chosen and no run, the bar shows the idle symbol and the ready word, and no
    // reveal button.
    void actionBarWhileBusyAndAfterARun() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.files.set({"/tmp/a.zip"});
        ActionBar bar(preview.model());
        QCOMPARE(bar.statusSymbol(), QStringLiteral("circle.fill"));
        QCOMPARE(bar.status()->text(), QStringLiteral("Bereit"));
        QVERIFY(!bar.revealButton()->isVisibleTo(&bar));

        // During a run the symbol turns to an hourglass and the cancel button takes the primary
        // button's place.
        model.busy.set(true);
        model.status.set("Entpacke …");
        settle();
        QCOMPARE(bar.statusSymbol(), QStringLiteral("hourglass"));
        QVERIFY(!bar.primaryButton()->isVisibleTo(&bar));
        QVERIFY(bar.cancelButton()->isVisibleTo(&bar));
        QCOMPARE(bar.cancelButton()->text(), QStringLiteral("Abbrechen"));

        model.busy.set(false);
        // A result path after the run makes the reveal button visible; switching to English then
        // retexts the primary button for extract mode.
        model.result.set(std::filesystem::path("/tmp/out/a"));
        model.language.set("en");
        settle();
        QCOMPARE(bar.statusSymbol(), QStringLiteral("circle.fill"));
        QVERIFY(bar.primaryButton()->isVisibleTo(&bar));
        QVERIFY(!bar.cancelButton()->isVisibleTo(&bar));
        QVERIFY(bar.revealButton()->isVisibleTo(&bar));
        QCOMPARE(bar.revealButton()->text(), UiText::tr(model, "Im Finder zeigen"));
        QCOMPARE(bar.primaryButton()->text(), QStringLiteral("Extract"));
    }
};

// QTEST_MAIN supplies main() and the application object the widget tests need.
QTEST_MAIN(QueueLogActionBarTest)
#include "QueueLogActionBarTest.moc"
