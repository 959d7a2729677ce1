// The compact progress window: what each state of a run shows, and that its
// fields and buttons reach the model's operations.
#include "ui/compact/CompactProgressView.h"
#include "PreviewModel.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "ui/style/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <fstream>
#include <functional>

using namespace loomia;

namespace {

// Looks up a named child and aborts the whole test process with qFatal when it is absent, so a
// renamed part fails loudly instead of crashing on a null pointer.
template <class Widget = QWidget> Widget* part(const QWidget& view, const char* name) {
    auto* found = view.findChild<Widget*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no part %s", name);
    }
    return found;
}

bool shows(const QWidget& view, const char* name) {
    // Visibility relative to the view, so this works even in tests that never show the view.
    return part(view, name)->isVisibleTo(&view);
}

QString text(const QWidget& view, const char* name) {
    return part<QLabel>(view, name)->text();
}

// Extracting the second of five archives.
void running(ArchiveModel& model) {
    model.mode.set(Mode::unpack);
    model.busy.set(true);
    model.currentArchive.set("Fotos.rar");
    model.currentEntry.set("DCIM/IMG_1.jpg");
    // 734,003,200 bytes appear as "734,0 MB" in German and "734.0 MB" in English, in decimal
    // megabytes.
    model.currentInputBytes.set(734'003'200);
    model.currentIndex.set(2);
    model.totalArchives.set(5);
    model.fraction.set(0.42);
}

void finished(ArchiveModel& model) {
    // Keeps everything running set, including the fraction, names and counts, and only ends the
    // run.
    running(model);
    model.busy.set(false);
}

// The card's room below its last row, laid out as shown.  The card pads its
// rows by 14; a running job keeps room for the rows that come and go (the
// entry, the remaining time).
int roomBelowRows(QWidget& view) {
    // Shown, with events processed, so the layout has given every part its final geometry.
    view.show();
    QCoreApplication::processEvents();
    int bottom = 0;
    // bottom is the lowest edge, in the view's coordinates, of any visible part named "compact.".
    // mapTo converts each part's bottom-left corner into those coordinates.
    for (const QWidget* part : view.findChildren<QWidget*>()) {
        // (The error's text runs on below its scrolling box.)
        if (part->objectName().startsWith(QStringLiteral("compact.")) && part->isVisible() &&
            part->objectName() != QStringLiteral("compact.errorText")) {
            bottom = std::max(bottom, part->mapTo(&view, QPoint(0, part->height())).y());
        }
    }
    // For example, a view 300 high whose last row ends at 286 leaves 14, exactly cardPadding.
    return view.height() - bottom;
}
constexpr int cardPadding = 14;
int comingAndGoing() {
    // Room for two rows, each a 10-pixel gap plus one line of textFont(11). With a 14-pixel line
    // this is 2 × (10 + 14) = 48.
    return 2 * (10 + QFontMetrics(textFont(11)).height());
}

} // namespace

class CompactProgressViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachStateShowsItsValues() {
        // The expected view for one state of the model, checked part by part in the loop below.
        struct Case {
            const char* name;
            std::function<void(ArchiveModel&)> state;
            QString title;
            QString percent; // empty: no percentage
            // The progress style's expected fraction, or nullopt when the bar has none.
            std::optional<double> bar;
            QString queue;
            QString size; // empty: no size row
        };
        // 0.999 shows "99 %", so the percentage is cut off rather than rounded, while 1.0 shows
        // 100.
        const std::vector<Case> cases{
            {"0.999 drops the fraction",
             [](ArchiveModel& m) {
                 running(m);
                 m.fraction.set(0.999);
             },
             "Entpacken", "99 %", 0.999, "Archiv 2 von 5", "Archivgröße: 734,0 MB"},
            {"1 is 100",
             [](ArchiveModel& m) {
                 running(m);
                 m.fraction.set(1.0);
             },
             "Entpacken", "100 %", 1.0, "Archiv 2 von 5", "Archivgröße: 734,0 MB"},
            {"no fraction while busy",
             [](ArchiveModel& m) {
                 running(m);
                 m.fraction.set(std::nullopt);
                 m.mode.set(Mode::pack);
             },
             "Packen", "", std::nullopt, "Archiv 2 von 5", ""},
            {"a prompt hides the fraction",
             [](ArchiveModel& m) {
                 running(m);
                 m.passwordRequired.set(true);
             },
             "Entpacken", "", 0.0, "Archiv 2 von 5", "Archivgröße: 734,0 MB"},
            {"English",
             [](ArchiveModel& m) {
                 running(m);
                 m.language.set("en");
             },
             "Extract", "42 %", 0.42, "Archive 2 of 5", "Archive size: 734.0 MB"},
            // German words, but the number format of the identifier's own locale.
            {"only exactly en is English",
             [](ArchiveModel& m) {
                 running(m);
                 m.language.set("en-US");
             },
             "Entpacken", "42 %", 0.42, "Archiv 2 von 5", "Archivgröße: 734.0 MB"},
            {"finished, idle bar at 0",
             [](ArchiveModel& m) {
                 finished(m);
                 m.fraction.set(std::nullopt);
                 m.language.set("en");
             },
             "Completed successfully", "", 0.0, "Archive 2 of 5", "Archive size: 734.0 MB"},
            {"cancelled, English",
             [](ArchiveModel& m) {
                 finished(m);
                 m.cancel();
                 m.language.set("en");
             },
             "Abgebrochen", "42 %", 0.42, "Archive 2 of 5", "Archive size: 734.0 MB"},
            {"packing failed",
             [](ArchiveModel& m) {
                 finished(m);
                 m.mode.set(Mode::pack);
                 m.error.set("x");
             },
             "Packen unterbrochen", "42 %", 0.42, "Archiv 2 von 5", ""},
            {"extraction failed, English",
             [](ArchiveModel& m) {
                 finished(m);
                 m.error.set("x");
                 m.language.set("en");
             },
             "Extraction interrupted", "42 %", 0.42, "Archive 2 of 5", "Archive size: 734.0 MB"},
        };
        for (const Case& c : cases) {
            // A fresh model and view for each case, so no state carries over between them.
            PreviewModel preview;
            c.state(*preview.model());
            CompactProgressView view(preview.model());
            // The case name becomes the message of any failing check.
            const QByteArray name(c.name);
            QVERIFY2(text(view, "compact.title") == c.title, name);
            QVERIFY2(shows(view, "compact.percent") == !c.percent.isEmpty(), name);
            if (!c.percent.isEmpty()) {
                QVERIFY2(text(view, "compact.percent") == c.percent, name);
            }
            QVERIFY2(part<GlassArchiveProgressStyle>(view, "compact.progress")->fraction() == c.bar, name);
            QVERIFY2(text(view, "compact.queue") == c.queue, name);
            QVERIFY2(shows(view, "compact.size") == !c.size.isEmpty(), name);
            if (!c.size.isEmpty()) {
                QVERIFY2(text(view, "compact.size") == c.size, name);
            }
            // The width is fixed at 325 in every state.
            QVERIFY2(view.width() == 325, name);
            // The card ends under its last row, within the model's height.
            QVERIFY2(view.height() <= static_cast<int>(preview.model()->compactHeight()) + 54, name);
            const int room = roomBelowRows(view);
            // Only a running job without a prompt may keep the extra room for the entry and
            // remaining-time rows.
            const bool running = preview.model()->busy && !preview.model()->passwordRequired;
            QVERIFY2(room >= cardPadding && room <= cardPadding + (running ? comingAndGoing() : 0),
                     qPrintable(QString::number(room) + ' ' + name));
        }
    }

    void theEndOfARunShowsItsOutcome() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        running(model);
        CompactProgressView view(preview.model());
        QVERIFY(shows(view, "compact.entry"));
        QVERIFY(shows(view, "compact.cancel"));
        QVERIFY(!shows(view, "compact.success"));
        QVERIFY(!shows(view, "compact.hint"));

        // The entry goes with the run even though the model still names it.
        model.busy.set(false);
        QTRY_VERIFY(!shows(view, "compact.entry"));
        // The model still names the entry; the view hides it because the run has ended.
        QCOMPARE(model.currentEntry.get(), "DCIM/IMG_1.jpg");
        QVERIFY(!shows(view, "compact.cancel"));
        QVERIFY(shows(view, "compact.success"));
        QCOMPARE(part(view, "compact.success")->toolTip(), "Erfolgreich abgeschlossen");
        QVERIFY(shows(view, "compact.hint"));
        QVERIFY(!shows(view, "compact.error"));

        // Cancelled: the English hint, no success symbol.
        model.cancel();
        model.language.set("en");
        // The title stays German while the hint below switches to English.
        QTRY_COMPARE(text(view, "compact.title"), "Abgebrochen");
        QVERIFY(!shows(view, "compact.success"));
        QVERIFY(shows(view, "compact.hint"));
        QCOMPARE(text(view, "compact.hint"),
                 "Configure completion actions under Pack or Extract in the app window.");

        // The error is given in German, and the view shows its English text because the language
        // is "en".
        model.error.set("Die Ausgabedatei wurde nicht gefunden.");
        QTRY_VERIFY(shows(view, "compact.error"));
        QVERIFY(!shows(view, "compact.hint"));
        QCOMPARE(text(view, "compact.errorText"), "The output file could not be found.");
        // The view height is bounded as in the cases above (306 + 54), and the error rows end
        // exactly one padding above the bottom.
        QVERIFY(view.height() <= 306 + 54);
        QCOMPARE(roomBelowRows(view), cardPadding);
    }

    void thePromptTakesTheKeyboardAndAnswersWithReturn() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        running(model);
        CompactProgressView view(preview.model());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));

        std::vector<std::optional<std::string>> answers;
        // false is the first question. The later call passes true and gets the wrong-password line
        // and the other title.
        model.beginPasswordEntry("/tmp/Fotos.rar", false,
                                 [&](std::optional<std::string> a) { answers.push_back(a); });
        auto* field = part<QLineEdit>(view, "compact.passwordField");
        auto* extract = part<QPushButton>(view, "compact.extract");
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->echoMode() == QLineEdit::Password);
        QCOMPARE(text(view, "compact.promptTitle"), "Passwort erforderlich");
        QVERIFY(!shows(view, "compact.promptWrong"));
        QVERIFY(shows(view, "compact.extract"));
        // Extracting stays disabled while the field is empty.
        QVERIFY(!extract->isEnabled());
        QVERIFY(view.height() <= 318 + 54);
        QCOMPARE(roomBelowRows(view), cardPadding);

        // Return with an empty field asks the model, which keeps asking.
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(answers.empty());
        QVERIFY(model.passwordRequired);

        QTest::keyClicks(field, "geheim");
        // Each key goes straight into extractionPasswordEntry.
        QCOMPARE(model.extractionPasswordEntry.get(), "geheim");
        QTRY_VERIFY(extract->isEnabled());
        QTest::keyClick(field, Qt::Key_Return);
        // Return answers exactly once, with the typed text.
        QCOMPARE(answers.size(), 1u);
        QCOMPARE(answers.front(), std::optional<std::string>("geheim"));
        QTRY_VERIFY(!shows(view, "compact.prompt"));

        // A second question after a wrong password; the button answers too.
        model.beginPasswordEntry("/tmp/Fotos.rar", true,
                                 [&](std::optional<std::string> a) { answers.push_back(a); });
        QTRY_VERIFY(shows(view, "compact.promptWrong"));
        QCOMPARE(text(view, "compact.promptTitle"), "Passwort prüfen");
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->text().isEmpty());
        QTest::keyClicks(field, "zweites");
        QTRY_VERIFY(extract->isEnabled());
        QTest::mouseClick(extract, Qt::LeftButton);
        QCOMPARE(answers.size(), 2u);
        QCOMPARE(answers.back(), std::optional<std::string>("zweites"));
    }

    // The cancel button, or Escape wherever the focus is in the window.
    void cancelEndsTheQuestionAndTheRun_data() {
        // The name is either "button" or the part that gets the focus before Escape.
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Escape in the field") << "compact.passwordField";
        QTest::newRow("Escape on a button") << "compact.cancel";
    }
    void cancelEndsTheQuestionAndTheRun() {
        QFETCH(QString, how);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        running(model);
        std::vector<std::optional<std::string>> answers;
        model.beginPasswordEntry("/tmp/Fotos.rar", false,
                                 [&](std::optional<std::string> a) { answers.push_back(a); });
        CompactProgressView view(preview.model());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        if (how == "button") {
            QTest::mouseClick(part<QPushButton>(view, "compact.cancel"), Qt::LeftButton);
        } else {
            // The part is given the focus as a Tab would give it, then receives Escape.
            QWidget* focused = part(view, how.toLatin1().constData());
            focused->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focused, Qt::Key_Escape);
        }
        // Cancelling ends the run and answers the open question once, with nullopt.
        QVERIFY(model.operationCancelled());
        QCOMPARE(answers.size(), 1u);
        QCOMPARE(answers.front(), std::nullopt);
    }

    void aLongErrorScrollsInsideItsBox() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        finished(model);
        model.error.set("Kurz.");
        CompactProgressView view(preview.model());
        view.show();
        auto* scroll = part<QScrollArea>(view, "compact.errorScroll");
        // A one-line error keeps its box below 74 pixels with no scroll bar.
        QVERIFY(scroll->height() < 74);
        QVERIFY(!scroll->verticalScrollBar()->isVisible());

        std::string longText;
        // Twenty lines, far more than 74 pixels, so the box stops at 74 and scrolls.
        for (int line = 0; line < 20; ++line) {
            longText +=
                "Fehler in Fotos.part2.rar: CRC-Fehler in DCIM/IMG_" + std::to_string(line) + ".jpg\n";
        }
        model.error.set(longText);
        QTRY_COMPARE(scroll->height(), 74);
        QVERIFY(view.height() <= 306 + 54);
        QCOMPARE(roomBelowRows(view), cardPadding);
        QCoreApplication::processEvents();
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // QTRY is used because the scroll bar appears only after the layout has settled.
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        // Everything still fits in the card: the last row ends above its bottom.
        auto* retry = part(view, "compact.retry");
        // Even with the tall error, the retry row ends at least 14 pixels above the bottom of the
        // card.
        QVERIFY(retry->mapTo(&view, QPoint(0, retry->height())).y() <= view.height() - 14);
    }

    void theErrorButtonsCallTheirOperations() {
        PreviewModel recording;
        ArchiveModel& model = *recording.model();
        int mainShown = 0;
        model.onShowMain = [&] { ++mainShown; };
        // A real input file in the preview's folder, so retrying fails only on the missing
        // destination.
        const std::filesystem::path input = recording.folder() / "a.txt";
        std::ofstream(input) << "a";
        model.mode.set(Mode::pack);
        model.files.set({input});
        model.packDestination.set(std::nullopt);
        model.log.set("Protokoll\n");
        model.error.set("x");
        CompactProgressView view(recording.model());

        QTest::mouseClick(part<QPushButton>(view, "compact.destination"), Qt::LeftButton);
        // The recording preview counts the panels it is asked to open.
        QCOMPARE(recording.openPanels(), 1);
        QTest::mouseClick(part<QPushButton>(view, "compact.saveLog"), Qt::LeftButton);
        QCOMPARE(recording.savePanels(), 1);
        QCOMPARE(part(view, "compact.saveLog")->toolTip(), "Protokoll speichern …");
        QTest::mouseClick(part<QPushButton>(view, "compact.showMain"), Qt::LeftButton);
        QCOMPARE(mainShown, 1);
        // Retrying runs the start checks again: without a destination they fail anew.
        QTest::mouseClick(part<QPushButton>(view, "compact.retry"), Qt::LeftButton);
        QVERIFY(model.error.get());
        QVERIFY(*model.error.get() != "x");

        auto* password = part<QLineEdit>(view, "compact.retryPassword");
        QVERIFY(password->echoMode() == QLineEdit::Password);
        QCOMPARE(password->placeholderText(), "Passwort (optional)");
        QTest::keyClicks(password, "neu");
        // Text typed into the retry field goes straight into the model's password.
        QCOMPARE(model.password.get(), "neu");

        // Without a callback the button does nothing.
        model.onShowMain = nullptr;
        QTest::mouseClick(part<QPushButton>(view, "compact.showMain"), Qt::LeftButton);
        QCOMPARE(mainShown, 1);
    }

    void theRemainingTimeIsRedrawnOnlyWhileShown() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        running(model);
        // Half done, begun four seconds ago.
        model.jobFraction.set(0.5);
        // Four seconds in: too early for an estimate, which appears at five
        // without any change of the model.
        model.jobStartedAt.set(std::chrono::system_clock::now() - std::chrono::seconds(4));
        CompactProgressView view(preview.model());
        // No timer runs while the view is hidden.
        QVERIFY(!view.remainingTimeTicking());
        QVERIFY(!shows(view, "compact.remaining"));
        view.show();
        QVERIFY(view.remainingTimeTicking());
        // Waits up to five seconds for the five-second mark to pass with the model unchanged.
        QTRY_VERIFY_WITH_TIMEOUT(shows(view, "compact.remaining"), 5000);
        QVERIFY(text(view, "compact.remaining").startsWith("Noch ca. 0 Min. "));
        view.hide();
        // Hiding the view stops the timer again.
        QVERIFY(!view.remainingTimeTicking());
    }
};

QTEST_MAIN(CompactProgressViewTest)
#include "CompactProgressViewTest.moc"
