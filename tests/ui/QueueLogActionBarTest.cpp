// The extract mode's queue card, the log section and the action bar: what
// each shows in which state, and what their buttons reach.
#include "PreviewModel.h"
#include "platform/DesktopServices.h"
#include "support/Settle.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ContentView.h"
#include "ui/main/LogSection.h"
#include "ui/main/QueueCard.h"
#include "ui/main/WorkArea.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

using namespace loomia;
using test::settle;

namespace {

using State = ArchiveQueueItem::State;

// Records reveals instead of asking a file manager.
struct RecordingDesktop final : DesktopServices {
    bool reveal(const std::filesystem::path& item) override {
        revealed.push_back(item);
        return true;
    }
    bool openFolder(const std::filesystem::path&) override { return true; }
    std::vector<std::filesystem::path> revealed;
};

// The texts a person sees in `widget`, in reading order.
QStringList shownTexts(const QWidget& widget) {
    QStringList texts;
    for (const QWidget* child : widget.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&widget)) {
            continue;
        }
        if (const auto* elided = qobject_cast<const MiddleElidedLabel*>(child)) {
            texts.append(elided->fullText());
        } else if (const auto* text = qobject_cast<const QLabel*>(child); text && !text->text().isEmpty()) {
            texts.append(text->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            texts.append(button->text());
        }
    }
    return texts;
}

QList<CompatibleGlassButton*> visibleButtons(const QWidget& widget) {
    QList<CompatibleGlassButton*> shown;
    for (CompatibleGlassButton* button : widget.findChildren<CompatibleGlassButton*>()) {
        if (button->isVisibleTo(&widget)) {
            shown.append(button);
        }
    }
    return shown;
}

} // namespace

class QueueLogActionBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        model.files.set({"/tmp/eins.zip", "/tmp/zwei.7z"});
        RecordingDesktop desktop;
        QueueCard card(preview.model(), desktop);
        QCOMPARE(shownTexts(card), (QStringList{title, "1.", "eins.zip", waiting, "2.", "zwei.7z", waiting}));
        QVERIFY(visibleButtons(card).isEmpty());
    }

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
        model.queue.set({ArchiveQueueItem{.id = 4, .archive = "/tmp/fotos.zip", .state = State(state)}});
        RecordingDesktop desktop;
        QueueCard card(preview.model(), desktop);
        QCOMPARE(shownTexts(card), (QStringList{"Archiv-Warteschlange", "5.", "fotos.zip", german}));
        model.language.set("en");
        settle();
        QCOMPARE(shownTexts(card), (QStringList{"Archive queue", "5.", "fotos.zip", english}));
    }

    void messageSitsAboveTheRevealButtonWhichOnlyAnOutputHas() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        const std::string longMessage =
            "Das Archiv ist beschädigt oder unvollständig. Ein Teil der Dateien konnte entpackt werden, "
            "der Rest fehlt; prüfe das Archiv und lade es gegebenenfalls erneut herunter, bevor du es noch "
            "einmal entpackst. Diese Meldung ist absichtlich so lang, dass sie mehr als drei Zeilen "
            "bräuchte.";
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
        card.resize(420, 600);
        card.show();
        settle();

        const QList<CompatibleGlassButton*> buttons = visibleButtons(card);
        QCOMPARE(buttons.size(), 1);
        CompatibleGlassButton* reveal = buttons.front();
        QCOMPARE(reveal->text(), UiText::tr(model, "Im Finder zeigen"));
        QLabel* message = nullptr;
        for (QLabel* text : card.findChildren<QLabel*>()) {
            if (text->text().startsWith(QString::fromUtf8("Das Archiv ist beschädigt"))) {
                message = text;
            }
        }
        QVERIFY(message);
        QVERIFY(message->mapTo(&card, QPoint(0, message->height())).y() <=
                reveal->mapTo(&card, QPoint()).y());
        QVERIFY(message->height() <= 3 * message->fontMetrics().lineSpacing());
        QVERIFY(message->height() >= 2 * message->fontMetrics().lineSpacing());
        QVERIFY(reveal->isEnabled());
        reveal->click();
        QCOMPARE(desktop.revealed, (std::vector<std::filesystem::path>{"/tmp/out/a"}));
        QVERIFY(shownTexts(card).contains(QStringLiteral("Kaputt.")));
    }

    void logSectionShowsOnlyWithALog() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        ContentView view(preview.model());
        settle();
        LogSection* log = view.workArea()->logSection();
        QVERIFY(!log->isVisibleTo(&view));

        model.appendLog("Packe a.txt\n", "");
        settle();
        QVERIFY(log->isVisibleTo(&view));
        QCOMPARE(log->saveButton()->text(), QString::fromUtf8("Protokoll speichern …"));
        QCOMPARE(log->clearButton()->text(), QString::fromUtf8("Protokoll löschen"));
        QCOMPARE(log->disclosure()->text(), QStringLiteral("Protokoll"));
        QVERIFY(!log->disclosure()->isChecked()); // closed when the view is built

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

        log->clearButton()->click();
        settle();
        QVERIFY(model.log.get().empty());
        QVERIFY(!log->isVisibleTo(&view));
    }

    void longLogLinesScrollSideways() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        const std::string wide(600, 'x');
        model.appendLog("kurz\n" + wide + "\n", "");
        LogSection log(preview.model());
        log.resize(500, 260);
        log.show();
        log.disclosure()->click();
        settle();
        QVERIFY(log.text()->isVisible());
        QCOMPARE(log.text()->parentWidget()->height(), 180);
        QCOMPARE(log.text()->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QVERIFY(log.text()->isReadOnly());
        QVERIFY(log.text()->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The wide line stays one line and the view scrolls to reach its end.
        const QTextBlock line = log.text()->document()->findBlockByNumber(1);
        QCOMPARE(line.text().size(), qsizetype(wide.size()));
        QCOMPARE(line.layout()->lineCount(), 1);
        QVERIFY(log.text()->horizontalScrollBar()->maximum() > 0);

        // Appending keeps what is shown and adds the new line at the end.
        model.appendLog("neu\n", "");
        QTRY_COMPARE(log.text()->toPlainText(), QString::fromStdString(model.log.get()));
    }

    void actionBarWhileBusyAndAfterARun() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.files.set({"/tmp/a.zip"});
        ActionBar bar(preview.model());
        QCOMPARE(bar.statusSymbol(), QStringLiteral("circle.fill"));
        QCOMPARE(bar.status()->text(), QStringLiteral("Bereit"));
        QVERIFY(!bar.revealButton()->isVisibleTo(&bar));

        model.busy.set(true);
        model.status.set("Entpacke …");
        settle();
        QCOMPARE(bar.statusSymbol(), QStringLiteral("hourglass"));
        QVERIFY(!bar.primaryButton()->isVisibleTo(&bar));
        QVERIFY(bar.cancelButton()->isVisibleTo(&bar));
        QCOMPARE(bar.cancelButton()->text(), QStringLiteral("Abbrechen"));

        model.busy.set(false);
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

QTEST_MAIN(QueueLogActionBarTest)
#include "QueueLogActionBarTest.moc"
