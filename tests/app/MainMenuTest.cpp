// The main menu and the tray icon: titles by language, shortcuts, what a
// running job disables, what the commands show, and the tray picture.
#include "app/MainMenu.h"
#include "PreviewModel.h"
#include "app/AppCoordinator.h"
#include "app/GlassProgressWindow.h"
#include "app/MainWindow.h"
#include "app/RARMenuIcon.h"
#include "ui/main/ContentView.h"
#include "ui/main/MenuButton.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/ResourceFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace loomia;

namespace {

// "Title: item, item | Title: …" with submenus in order.
QString outline(const QMenu& menu) {
    // Submenus and plain items are gathered separately. When a menu has any submenu, only the
    // "Title: outline" parts are returned, joined by " | ", so plain items beside submenus are
    // left out; a menu without submenus, like the tray menu, gives its items joined by ", ".
    QStringList parts;
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (const QMenu* inner = action->menu()) {
            parts << inner->title() + ": " + outline(*inner);
        } else {
            // A separator shows as "-", so the expected strings also pin where separators sit.
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
    }
    return (parts.isEmpty() ? items : parts).join(parts.isEmpty() ? ", " : " | ");
}

// Matches the exact current title (including "…" and spaces) among MainMenu::commandItems. It
// returns the first match or nullptr, and callers that dereference the result depend on the title
// existing in the current language.
QAction* item(const QMenu& menu, const QString& text) {
    for (QAction* action : MainMenu::commandItems(menu)) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A coordinator after launching in the background, on a desktop with a tray.
struct Launched {
    // The tray answer is set before finishLaunching, so launching in the background sees a tray
    // and creates the status item and its menu whatever the real desktop offers.
    Launched() : coordinator(preview.model(), {"loomia", "--background"}) {
        coordinator.setTrayAvailability([] { return true; });
        coordinator.finishLaunching();
    }
    // The coordinator shares this model, so setting language, busy or mode here reaches the menus
    // and windows.
    ArchiveModel& model() { return *preview.model(); }
    // preview is declared before coordinator, so it is built first and its model exists when the
    // coordinator's initializer reads preview.model(); swapping the two members would break that.
    PreviewModel preview;
    AppCoordinator coordinator;
};

} // namespace

class MainMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menusAreRetitledWhenTheLanguageChanges() {
        Launched app;
        app.model().language.set("de");
        QCOMPARE(outline(*app.coordinator.mainMenu()),
                 QString("Loomia: Über Loomia, Einstellungen …, -, Loomia beenden"
                         " | Datei: Dateien hinzufügen …, Hauptfenster"
                         " | Bearbeiten: Rückgängig, Ausschneiden, Kopieren, Einfügen, Alles auswählen"));
        QCOMPARE(outline(*app.coordinator.statusMenu()),
                 QString("Packen, Entpacken, Einstellungen …, -, Beenden"));
        // The same items, retitled: shortcuts and the windows' actions stay.
        const QAction* about = item(*app.coordinator.mainMenu(), "Über Loomia");
        app.model().language.set("en");
        // Pointer equality shows the menu keeps its action objects and only retitles them when the
        // language changes.
        QCOMPARE(item(*app.coordinator.mainMenu(), "About Loomia"), about);
        QCOMPARE(outline(*app.coordinator.mainMenu()),
                 QString("Loomia: About Loomia, Settings…, -, Quit Loomia | File: Add files …, Main window"
                         " | Edit: Undo, Cut, Copy, Paste, Select all"));
        QCOMPARE(outline(*app.coordinator.statusMenu()), QString("Create, Extract, Settings…, -, Quit"));
    }

    void theMainMenuHasCtrlShortcutsAndNoneForClosing() {
        Launched app;
        app.model().language.set("en");
        QStringList shortcuts;
        for (const QAction* action : MainMenu::commandItems(*app.coordinator.mainMenu())) {
            // No command carries the platform's standard Close shortcut, in either menu.
            QVERIFY(action->shortcut() != QKeySequence(QKeySequence::Close));
            if (!action->shortcut().isEmpty()) {
                shortcuts << action->text() + "=" + action->shortcut().toString();
            }
        }
        // Only items with a shortcut are listed, in menu order, as the key sequence's text form.
        QCOMPARE(shortcuts, QStringList({"Settings…=Ctrl+,", "Quit Loomia=Ctrl+Q", "Add files …=Ctrl+O",
                                         "Main window=Ctrl+1", "Undo=Ctrl+Z", "Cut=Ctrl+X", "Copy=Ctrl+C",
                                         "Paste=Ctrl+V", "Select all=Ctrl+A"}));
        for (const QAction* action : MainMenu::commandItems(*app.coordinator.statusMenu())) {
            QVERIFY(action->shortcut().isEmpty());
        }
        // The main window's button opens this menu, and the window knows
        // its shortcuts.
        app.coordinator.showMainWindow();
        MainWindow* window = app.coordinator.mainWindow();
        QCOMPARE(window->content()->menuButton()->menu(), app.coordinator.mainMenu());
        QVERIFY(window->actions().contains(item(*app.coordinator.mainMenu(), "Main window")));
        // A new language keeps the menu on the button, retitled.
        app.model().language.set("de");
        QCOMPARE(window->content()->menuButton()->menu(), app.coordinator.mainMenu());
        QVERIFY(window->actions().contains(item(*app.coordinator.mainMenu(), "Hauptfenster")));
        // The window's action list must hold no null pointer after retitling.
        QVERIFY(!window->actions().contains(nullptr));
    }

    void aRunningJobDisablesSettingsPackAndExtract() {
        Launched app;
        app.model().language.set("de");
        app.model().busy.set(true);
        // QTRY_VERIFY runs the event loop until the item is disabled, since the menu need not
        // follow busy at once.
        QTRY_VERIFY(!item(*app.coordinator.mainMenu(), "Einstellungen …")->isEnabled());
        const QMenu& tray = *app.coordinator.statusMenu();
        for (const char* text : {"Packen", "Entpacken", "Einstellungen …"}) {
            QVERIFY2(!item(tray, text)->isEnabled(), text);
        }
        // Quit stays enabled in the tray during a job, and in the main menu only Settings is
        // disabled.
        QVERIFY(item(tray, "Beenden")->isEnabled());
        for (const char* text :
             {"Über Loomia", "Dateien hinzufügen …", "Hauptfenster", "Loomia beenden", "Kopieren"}) {
            QVERIFY2(item(*app.coordinator.mainMenu(), text)->isEnabled(), text);
        }
        // Settings and the modes (reached by shortcut before the menu is
        // rechecked) only bring the compact window forward.
        app.model().compactMode.set(true);
        app.coordinator.showExtraction();
        // While busy, showing extraction leaves the mode as it was, shows the progress window and
        // creates no main window.
        QCOMPARE(app.model().mode.get(), Mode::pack);
        QVERIFY(app.coordinator.progressWindow() && app.coordinator.progressWindow()->isVisible());
        QVERIFY(!app.coordinator.mainWindow());
        app.coordinator.showSettings();
        QVERIFY(!app.model().showSettings.get());
        // "Hauptfenster" also shows the compact window during a compact job.
        item(*app.coordinator.mainMenu(), "Hauptfenster")->trigger();
        QVERIFY(!app.coordinator.mainWindow());
        app.model().busy.set(false);
        QTRY_VERIFY(item(tray, "Packen")->isEnabled());
    }

    // The items a job disables are drawn dimmer than those that still work,
    // in the program's dark palette.
    void disabledItemsLookDisabled() {
        const QPalette previous = QGuiApplication::palette();
        // The dark palette is set before the coordinator builds its menus and is restored after
        // the grab, so later tests see the previous palette.
        QApplication::setPalette(darkPalette());
        Launched app;
        app.model().language.set("de");
        app.model().busy.set(true);
        QMenu& tray = *app.coordinator.statusMenu();
        QTRY_VERIFY(!item(tray, "Packen")->isEnabled());
        // adjustSize lays out the unshown menu, so the grab and actionGeometry below use the same
        // row rectangles.
        tray.adjustSize();
        const QImage image = tray.grab().toImage();
        QApplication::setPalette(previous);
        // On the dark palette the text is the brightest part of a row, so the highest HSL
        // lightness found in the action's rectangle measures how bright its title is drawn.
        const auto brightest = [&](const char* text) {
            int lightness = 0;
            const QRect row = tray.actionGeometry(item(tray, text));
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= row.right(); ++x) {
                    lightness = std::max(lightness, image.pixelColor(x, y).lightness());
                }
            }
            return lightness;
        };
        const int enabled = brightest("Beenden");
        for (const char* text : {"Packen", "Entpacken", "Einstellungen …"}) {
            // Integer arithmetic: if the enabled row peaks at 240, each disabled row must stay
            // below 160.
            QVERIFY2(brightest(text) < enabled * 2 / 3, text);
        }
    }

    void choosingAModeKeepsFilesOnlyWhenItIsTheSame() {
        Launched app;
        ArchiveModel& model = app.model();
        model.mode.set(Mode::pack);
        model.showSettings.set(true);
        model.files.set({"/tmp/a.txt"});
        app.coordinator.showPacking();
        // Choosing the mode already shown keeps the chosen files and leaves the settings page.
        QCOMPARE(model.files.get(), (std::vector<std::filesystem::path>{"/tmp/a.txt"}));
        QVERIFY(!model.showSettings.get());
        QVERIFY(app.coordinator.mainWindow()->isVisible());
        model.result.set(std::filesystem::path("/tmp/a.zip"));
        app.coordinator.showExtraction();
        // Switching to the other mode clears the files, the queue and the previous result.
        QCOMPARE(model.mode.get(), Mode::unpack);
        QVERIFY(model.files.get().empty());
        QVERIFY(model.queue.get().empty());
        QVERIFY(!model.result.get());
    }

    void aboutAndSettingsChooseTheirPage() {
        Launched app;
        app.coordinator.showSettings();
        // Settings and info are exclusive: showing one clears the other.
        QVERIFY(app.model().showSettings.get() && !app.model().showInfo.get());
        app.coordinator.showInfo();
        QVERIFY(!app.model().showSettings.get() && app.model().showInfo.get());
        QVERIFY(app.coordinator.mainWindow()->isVisible());
    }

    void editCommandsActOnTheFocusedField() {
        Launched app;
        app.model().language.set("en");
        app.coordinator.showMainWindow();
        MainWindow& window = *app.coordinator.mainWindow();
        auto* field = new QLineEdit("secret words", window.content());
        field->show();
        window.activateWindow();
        // The edit commands act on the focused widget, so the window must be active and the field
        // focused before any is triggered.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        const QMenu& menu = *app.coordinator.mainMenu();
        item(menu, "Select all")->trigger();
        QCOMPARE(field->selectedText(), QString("secret words"));
        // Cut empties the field and Paste reads the text back through the system clipboard.
        item(menu, "Cut")->trigger();
        QCOMPARE(field->text(), QString());
        item(menu, "Paste")->trigger();
        QCOMPARE(field->text(), QString("secret words"));
        // Undo reverts only the paste, one step, leaving the field empty as after the cut.
        item(menu, "Undo")->trigger();
        QCOMPARE(field->text(), QString());
    }

    void theTrayIconFollowsTheSettingAndTheTray() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        model.showMenuBar.set(true);
        bool tray = true;
        AppCoordinator coordinator(preview.model(), {"loomia", "--background"});
        // The lambda captures tray by reference, so setting tray below changes what the
        // coordinator is told.
        coordinator.setTrayAvailability([&tray] { return tray; });
        coordinator.updateStatusItem();
        // updateStatusItem makes no item while launching has not finished, even though the setting
        // and the tray allow it.
        QVERIFY(!coordinator.statusItem()); // not before launching has finished
        coordinator.finishLaunching();
        QVERIFY(coordinator.statusItem());
        QCOMPARE(coordinator.statusItem()->toolTip(), QString("Loomia"));
        QCOMPARE(coordinator.statusItem()->contextMenu(), coordinator.statusMenu());
        QVERIFY(!coordinator.statusItem()->icon().isNull());
        model.showMenuBar.set(false);
        // The status item follows showMenuBar at once: it is removed and made again without
        // waiting for events.
        QVERIFY(!coordinator.statusItem());
        model.showMenuBar.set(true);
        QVERIFY(coordinator.statusItem());
        // Without a tray the icon stays: Qt docks it when a tray appears.
        tray = false;
        coordinator.updateStatusItem();
        QVERIFY(coordinator.statusItem());
    }

    // The tray picture reads on a light panel as well as on a dark one: a
    // good part of it stands out from either ground.  Also the fallback
    // symbol, when the resource folder has no picture.
    void theTrayPictureReadsOnLightAndDarkPanels() {
        // The installed folder is restored straight after the fallback is made, so later code sees
        // the real resources.
        const QString installed = ResourceFolder::path();
        const QImage own = RARMenuIcon::image();
        QTemporaryDir empty;
        ResourceFolder::set(empty.path());
        const QImage fallback = RARMenuIcon::image();
        ResourceFolder::set(installed);
        // Both images are converted to one format, so the comparison looks at pixels and not at
        // storage formats.
        QVERIFY(own.convertToFormat(QImage::Format_ARGB32) !=
                fallback.convertToFormat(QImage::Format_ARGB32));
        for (const QImage& icon : {own, fallback}) {
            // deviceIndependentSize divides by the device pixel ratio, so a high-resolution icon
            // still counts as 22 by 22.
            QCOMPARE(icon.deviceIndependentSize(), QSizeF(22, 22));
            QCOMPARE(icon.text("Description"), QString("Loomia"));
            // Two light and two dark grounds, one of each pair brighter than the other.
            for (const QColor ground : {QColor(0xf2, 0xf2, 0xf2), QColor(0xd6, 0xd6, 0xd6),
                                        QColor(0x20, 0x20, 0x20), QColor(0x3c, 0x3f, 0x41)}) {
                QImage panel(icon.size(), QImage::Format_ARGB32);
                panel.fill(ground);
                // The temporary painter ends painting at the end of this statement, before the
                // pixels are read.
                QPainter(&panel).drawImage(QPoint(0, 0), icon);
                int standingOut = 0;
                for (int y = 0; y < panel.height(); ++y) {
                    for (int x = 0; x < panel.width(); ++x) {
                        // A pixel stands out when its lightness differs from the ground's by more
                        // than 120 on the 0 to 255 scale.
                        standingOut +=
                            std::abs(panel.pixelColor(x, y).lightness() - ground.lightness()) > 120;
                    }
                }
                // For a 22 by 22 image at ratio 1, 484 / 8 is 60, so at least 61 pixels must stand
                // out on every ground.
                QVERIFY2(standingOut > panel.width() * panel.height() / 8, qPrintable(ground.name()));
            }
        }
    }
};

// QTEST_MAIN makes a QApplication, which the menus, windows and widget grabs need.
QTEST_MAIN(MainMenuTest)
#include "MainMenuTest.moc"
