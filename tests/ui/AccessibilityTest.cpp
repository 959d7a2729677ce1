// What screen readers meet: every control a person can reach is announced
// by what it shows (never by an identifier), the password fields by their
// purpose, and the compact window's bar as a progress bar.
#include "PreviewModel.h"
#include "support/Settle.h"
#include "ui/compact/CompactProgressView.h"
#include "ui/components/ActionRowsView.h"
#include "ui/main/ContentView.h"
#include "ui/main/FileList.h"
#include "ui/main/LanguageSwitch.h"
#include "ui/main/LogSection.h"
#include "ui/main/MenuButton.h"
#include "ui/main/QueueCard.h"
#include "ui/main/WorkArea.h"
#include "ui/progress/GlassArchiveProgressStyle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

using namespace loomia;

namespace {

// Each value picks the window and the model flags that controlsAreNamedByWhatTheyShow builds: the
// two compact values build a CompactProgressView, and every other value builds a ContentView.
enum class Screen {
    packPage,
    contentsPanel,
    settingsPage,
    aboutPage,
    licencesSheet,
    formatsSheet,
    compactPrompt,
    compactError
};

// Asks Qt's accessibility layer for the widget's interface and returns its Name text. When no
// interface comes back it returns an empty string, which the naming check then fails as unnamed.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(widget);
    return shown ? shown->text(QAccessible::Name) : QString();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Makes eight screens in each of two languages, sixteen rows in all. Each row is titled like
    // "pack page de", so a failure names both the screen and the language.
    void controlsAreNamedByWhatTheyShow_data() {
        QTest::addColumn<Screen>("screen");
        QTest::addColumn<QString>("language");
        for (const char* language : {"de", "en"}) {
            // Returns the QTestData reference so the stream operators on the next lines can fill
            // the screen and language columns of the row it just added.
            const auto row = [language](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", name, language);
            };
            row("pack page") << Screen::packPage << language;
            row("contents panel") << Screen::contentsPanel << language;
            row("settings page") << Screen::settingsPage << language;
            row("about page") << Screen::aboutPage << language;
            row("licences sheet") << Screen::licencesSheet << language;
            row("formats sheet") << Screen::formatsSheet << language;
            row("compact prompt") << Screen::compactPrompt << language;
            row("compact error") << Screen::compactError << language;
        }
    }
    // Builds one screen in one language and shows it. It then checks every visible button and line
    // edit on it, because those are the controls a person can reach.
    void controlsAreNamedByWhatTheyShow() {
        QFETCH(Screen, screen);
        QFETCH(QString, language);
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // The language is set before any view exists, so every view is built with that language's
        // texts from the start.
        model.language.set(language.toStdString());
        model.files.set({"/tmp/Bericht.pdf"});
        std::unique_ptr<QWidget> root;
        switch (screen) {
        case Screen::compactPrompt:
        case Screen::compactError:
            model.mode.set(Mode::unpack);
            model.currentArchive.set("Fotos.rar");
            if (screen == Screen::compactPrompt) {
                // The prompt needs a busy job and a pending password request. The callback ignores
                // its answer because this test never enters a password.
                model.busy.set(true);
                model.beginPasswordEntry("/tmp/Fotos.rar", false, [](std::optional<std::string>) {});
            } else {
                // The error screen uses the same unpack setup as the prompt but sets an error
                // instead of asking for a password.
                model.error.set("Das Archiv ist beschädigt.");
            }
            root = std::make_unique<CompactProgressView>(preview.model());
            break;
        default:
            if (screen == Screen::contentsPanel) {
                // The contents panel needs list mode, an archive that counts as listed and a
                // loaded catalogue.
                model.mode.set(Mode::list);
                model.files.set({"/tmp/Fotos.zip"});
                model.listedArchive.set(std::filesystem::path("/tmp/Fotos.zip"));
                model.catalogLoaded.set(true);
            }
            // Each page flag is set explicitly to true or false, so only the chosen page shows.
            // About, licences and formats all need showInfo. Licences and formats then add their
            // own sheet on top of it.
            model.showSettings.set(screen == Screen::settingsPage);
            model.showInfo.set(screen == Screen::aboutPage || screen == Screen::licencesSheet ||
                               screen == Screen::formatsSheet);
            model.showLicenses.set(screen == Screen::licencesSheet);
            model.showFormats.set(screen == Screen::formatsSheet);
            root = std::make_unique<ContentView>(preview.model());
            root->resize(800, 620);
            break;
        }
        root->show();
        // The test waits for the window to be exposed and then settles, so the controls are laid
        // out and visible before the search below looks for them.
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        test::settle();

        // Matches two or more letter-only words joined by dots. "settings.menuBarVisible" matches,
        // while "Menü" or "Selected items" do not, so an identifier that leaked into a name fails
        // the check.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z]+(\\.[A-Za-z]+)+$"));
        int named = 0;
        for (QWidget* control : root->findChildren<QWidget*>()) {
            // Hidden controls and anything that is neither a button nor a line edit are skipped.
            // Labels and containers are therefore not held to this rule.
            if (!control->isVisible() ||
                !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control))) {
                continue;
            }
            const QString name = accessibleName(control);
            // The failure message gives the class, the object name and the quoted name, so the
            // control at fault can be found.
            const QByteArray which = QByteArray(control->metaObject()->className()) + ' ' +
                                     control->objectName().toUtf8() + " \"" + name.toUtf8() + '"';
            // A name must have text that is not only whitespace, and it must not have the shape of
            // an identifier.
            QVERIFY2(!name.trimmed().isEmpty() && !identifier.match(name).hasMatch(), which.constData());
            ++named;
        }
        // Keeps a screen that shows no checked controls from passing without checking anything.
        QVERIFY(named > 0);
    }

    // A screen reader toggles a check box, a switch or a language segment
    // through its accessible action: that is a click, so the setting it
    // stands for changes as with the mouse.
    void checkableControlsToggleAsAClick() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        // The menu bar starts hidden, so toggling the settings icon at the end must turn it on.
        model.showMenuBar.set(false);
        ContentView view(preview.model());
        view.resize(800, 620);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        test::settle();
        // Before acting, the lambda checks that the control is reported as a checkable check box
        // whose checked state matches the widget. Only then does it fire the toggle action and let
        // the model update.
        const auto toggle = [](QAbstractButton* control) {
            QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(control);
            QVERIFY(shown && shown->actionInterface());
            QCOMPARE(shown->role(), QAccessible::CheckBox);
            QVERIFY(shown->state().checkable);
            QCOMPARE(bool(shown->state().checked), control->isChecked());
            shown->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            test::settle();
        };
        // The completion actions' first box: the archives go to the Trash.
        QAbstractButton* trash = nullptr;
        // Keeps the first visible TintedCheckBox in findChildren order. The !trash guard stops
        // later boxes from replacing it.
        for (QAbstractButton* box : view.workArea()->findChildren<QAbstractButton*>()) {
            if (!trash && box->inherits("loomia::TintedCheckBox") && box->isVisible()) {
                trash = box;
            }
        }
        QVERIFY(trash);
        toggle(trash);
        // The trash setting must now be on, just as a mouse click on the box would leave it.
        QVERIFY(model.trashAfterUnpacking.get());
        // Segment 1 is the segment that selects English, as the comparison on the next line
        // requires.
        toggle(view.languageSwitch()->segment(1));
        QCOMPARE(model.language.get(), std::string("en"));
        // The settings page is shown only now, so its icon exists and is visible before it is
        // looked up.
        model.showSettings.set(true);
        test::settle();
        auto* icon =
            view.settingsPage()->findChild<QAbstractButton*>(QStringLiteral("settings.menuBarVisible"));
        QVERIFY(icon);
        toggle(icon);
        QVERIFY(model.showMenuBar.get());
    }

    // Lists, the contents table, the log and the pages are named; a row is
    // focused only while its list has the keyboard, and the rows of a list
    // that is not shown are not showing.
    void listsAreNamedAndTheirRowsTellTheTruth() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.files.set({"/tmp/a.zip", "/tmp/b.zip"});
        // Gives the log a line, so the log section has text whose name can be checked.
        model.log.set("Loomia\n");
        ContentView view(preview.model());
        view.resize(800, 900);
        view.show();
        // The test waits for the window to be active and not merely exposed, because the focus
        // checks below need the window to hold the keyboard.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        test::settle();
        WorkArea& area = *view.workArea();
        // Before the switch to English further down, these names are the German defaults.
        QCOMPARE(accessibleName(area.fileList()->rows()), QStringLiteral("Ausgewählte Objekte"));
        QCOMPARE(accessibleName(area.queueCard()->rows()), QStringLiteral("Archiv-Warteschlange"));
        QCOMPARE(accessibleName(&area), QStringLiteral("Entpacken"));
        QCOMPARE(accessibleName(area.logSection()->text()), QStringLiteral("Protokoll"));
        QCOMPARE(accessibleName(view.menuButton()), QStringLiteral("Menü"));

        ActionRowsView& files = *area.fileList()->rows();
        // Reads the accessible child at the given index of the list's interface, which here stands
        // for that row.
        const auto row = [](ActionRowsView& list, int index) {
            return QAccessible::queryAccessibleInterface(&list)->child(index);
        };
        // While the file list has the keyboard, its first row is focused. Once the focus moves to
        // a language segment, that row loses the focused state but stays showing, because the list
        // itself is still on screen.
        files.setFocus(Qt::TabFocusReason);
        test::settle();
        QVERIFY(row(files, 0)->state().focused);
        view.languageSwitch()->segment(0)->setFocus(Qt::TabFocusReason);
        test::settle();
        QVERIFY(!row(files, 0)->state().focused);
        QVERIFY(!row(files, 0)->state().invisible);

        // Pack mode hides the queue card: its rows are not showing.
        ActionRowsView& queue = *area.queueCard()->rows();
        // With two archives in unpack mode, the queue has a second row, and that row reports that
        // it is showing.
        QVERIFY(!row(queue, 1)->state().invisible);
        model.language.set("en");
        // Pack mode with a single file hides the queue card. The English names below also show
        // that the accessible names follow a change of language.
        model.showWorkArea(Mode::pack);
        model.files.set({"/tmp/a.zip"});
        test::settle();
        QVERIFY(!queue.isVisible());
        QCOMPARE(accessibleName(area.fileList()->rows()), QStringLiteral("Selected items"));
        QCOMPARE(accessibleName(view.menuButton()), QStringLiteral("Menu"));
        QCOMPARE(accessibleName(&area), QStringLiteral("Create"));
        // A hidden list may report no row at all. If it does report one, that row must carry the
        // invisible state.
        if (QAccessibleInterface* hidden = row(queue, 0)) {
            QVERIFY(hidden->state().invisible);
        }
    }

    // The compact window's minimise and zoom buttons do nothing: they say so.
    void theCompactWindowsDeadButtonsAreDisabled() {
        // The model is left at its preview defaults here. The dead buttons are found by their
        // German accessible names.
        PreviewModel preview;
        CompactProgressView view(preview.model());
        view.show();
        test::settle();
        int dead = 0;
        for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
            const QString name = accessibleName(button);
            if (name == QStringLiteral("Minimieren") || name == QStringLiteral("Maximieren")) {
                ++dead;
                QVERIFY2(QAccessible::queryAccessibleInterface(button)->state().disabled, qPrintable(name));
            }
        }
        // Exactly two matches proves that both buttons were found and checked, and not just one of
        // them.
        QCOMPARE(dead, 2);
    }

    void theCompactBarIsAProgressBar() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.mode.set(Mode::unpack);
        model.busy.set(true);
        model.fraction.set(0.42);
        CompactProgressView view(preview.model());
        view.show();
        test::settle();
        // The bar is found by its object name. The queryAccessibleInterface result is then checked
        // for the progress bar role.
        auto* bar = view.findChild<GlassArchiveProgressStyle*>(QStringLiteral("compact.progress"));
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::ProgressBar);
        QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Entpacken"));
        QAccessibleValueInterface* value = shown->valueInterface();
        QVERIFY(value);
        // The test compares the ratio of the current value to the maximum, not the raw value. Any
        // scale passes as long as it gives 0.42.
        QCOMPARE(value->currentValue().toDouble() / value->maximumValue().toDouble(), 0.42);

        // Without a fraction: a busy bar, no value.
        model.fraction.set(std::nullopt);
        test::settle();
        // With no fraction, the bar reports a maximum of 0 to say it has no value, as Qt's busy
        // progress bars do.
        QCOMPARE(value->maximumValue().toInt(), 0);
    }
};

// Creates the application and runs each private slot of the class in turn.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
