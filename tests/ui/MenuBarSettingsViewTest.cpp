// The settings page: the two switches, the rule that launch at login brings
// the tray icon along, the notices and their refresh, and the English page.
#include "ui/settings/MenuBarSettingsView.h"
#include "PreviewModel.h"
#include "model/LoginSettings.h"
#include "platform/DesktopServices.h"
#include "ui/components/GlassSwitch.h"
#include "ui/main/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace loomia;

namespace {

// A login-item service in memory: what registering leads to is set by the
// test; `refuse` makes every switch throw.
struct FakeService {
    // The value the status callback reports. Only the register and unregister callbacks change it,
    // so a test can read it afterwards to see what the view asked for. It starts at notRegistered,
    // which is why the launch switch starts off.
    LoginItemStatus status = LoginItemStatus::notRegistered;
    // The status a successful register moves to. This lets a row simulate registration that still
    // waits for approval (requiresApproval) instead of taking effect at once.
    LoginItemStatus afterRegister = LoginItemStatus::enabled;
    // When true, both switching callbacks throw before touching `status`. A refused switch
    // therefore reads back exactly as it was.
    bool refuse = false;
    // Counts calls of the fourth callback, which the "open autostart folder" button triggers.
    int opened = 0;

    // Builds the settings from four callbacks, in order: status reader, register, unregister,
    // opener. Every callback captures `this`, so the FakeService must outlive the returned
    // settings and any view holding them. Each test therefore declares the service before its
    // view.
    std::shared_ptr<LoginSettings> settings() {
        return std::make_shared<LoginSettings>([this] { return status; },
                                               [this] {
                                                   // Throwing here, before `status = afterRegister`,
                                                   // means a refusal leaves the reported status
                                                   // unchanged.
                                                   if (refuse) {
                                                       throw std::runtime_error("refused");
                                                   }
                                                   status = afterRegister;
                                               },
                                               [this] {
                                                   if (refuse) {
                                                       throw std::runtime_error("refused");
                                                   }
                                                   status = LoginItemStatus::notRegistered;
                                               },
                                               [this] { ++opened; });
    }
};

// Looks a switch up by object name. qFatal stops the run with the name in the message, instead of
// handing a null pointer to the clicks that follow.
GlassSwitch* toggle(const QWidget& view, const char* name) {
    auto* found = view.findChild<GlassSwitch*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no switch %s", name);
    }
    return found;
}

QLabel* notice(const QWidget& view) {
    return view.findChild<QLabel*>(QStringLiteral("settings.loginNotice"));
}

QPushButton* openButton(const QWidget& view) {
    return view.findChild<QPushButton*>(QStringLiteral("settings.openLoginItems"));
}

// Checks visibility relative to the view rather than the screen. Tests that never call show() can
// still tell which parts the view means to display.
bool shows(const QWidget& view, QWidget* part) {
    return part->isVisibleTo(&view);
}

// Collects visible non-empty label texts first, then every visible button's text. Duplicates are
// kept, which is what lets the English test count a text that appears twice.
QStringList texts(const QWidget& view) {
    QStringList all;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->isVisibleTo(&view)) {
            all << label->text();
        }
    }
    for (const QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&view)) {
            all << button->text();
        }
    }
    return all;
}

// A tray-availability callback that always reports a tray, so the no-tray notice stays hidden.
const auto withTray = [] { return true; };

} // namespace

class MenuBarSettingsViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The status is stored as an int and turned back into LoginItemStatus in the test. Rows: a
    // plain registration turns both switches on with no notice. Pending approval also turns both
    // on, but shows the approval notice. A refusal leaves both off and shows the failure notice.
    void launchAtLoginBringsTheIconAlong_data() {
        QTest::addColumn<int>("afterRegister");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("iconOn");
        QTest::addColumn<QString>("noticeText");
        QTest::newRow("registered") << int(LoginItemStatus::enabled) << false << true << true << QString();
        QTest::newRow("waiting for approval")
            << int(LoginItemStatus::requiresApproval) << false << true << true
            << "Bitte den Anmeldestart in den Einstellungen der Arbeitsumgebung erlauben.";
        QTest::newRow("refused")
            << int(LoginItemStatus::enabled) << true << false << false
            << "Der Anmeldestart konnte nicht geändert werden. Bitte den Autostart-Ordner prüfen.";
    }
    void launchAtLoginBringsTheIconAlong() {
        QFETCH(int, afterRegister);
        QFETCH(bool, refuse);
        QFETCH(bool, switchOn);
        QFETCH(bool, iconOn);
        QFETCH(QString, noticeText);
        PreviewModel preview;
        // The icon starts off, so turning launch at login on is the only thing that can switch it
        // on.
        preview.model()->showMenuBar.set(false);
        // Designated initializers must follow the member order; `status` keeps its default of
        // notRegistered.
        FakeService service{.afterRegister = LoginItemStatus(afterRegister), .refuse = refuse};
        MenuBarSettingsView view(preview.model(), service.settings(), withTray);
        GlassSwitch* login = toggle(view, "settings.launchAtLogin");
        GlassSwitch* icon = toggle(view, "settings.menuBarVisible");
        QVERIFY(!login->isChecked());
        QVERIFY(!shows(view, notice(view)));
        QVERIFY(!shows(view, openButton(view)));

        QTest::mouseClick(login, Qt::LeftButton);
        QCOMPARE(login->isChecked(), switchOn);
        // The model is written synchronously by the click. The icon switch only follows on a later
        // refresh, hence QTRY_COMPARE.
        QCOMPARE(preview.model()->showMenuBar.get(), iconOn);
        QTRY_COMPARE(icon->isChecked(), iconOn);
        QTRY_COMPARE(shows(view, notice(view)), !noticeText.isEmpty());
        QCOMPARE(shows(view, openButton(view)), !noticeText.isEmpty());
        if (!noticeText.isEmpty()) {
            QCOMPARE(notice(view)->text(), noticeText);
            QCOMPARE(openButton(view)->text(), "Autostart-Ordner öffnen");
            // The button runs the service's fourth callback exactly once.
            QTest::mouseClick(openButton(view), Qt::LeftButton);
            QCOMPARE(service.opened, 1);
        }
    }

    // The main window's page switches this user's autostart entry, and its
    // "open login items" button shows the autostart folder in the file
    // manager.  (The entry's name is taken by a folder, so switching on
    // fails and the button appears.)
    void theWindowsPageOpensTheAutostartFolder() {
        // A temporary config home, removed when the test ends, so the real user's autostart folder
        // is never touched.
        QTemporaryDir config;
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The previous value is saved first so it can be put back once the button has been
        // clicked.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const QString autostart = config.filePath(QStringLiteral("autostart"));
        // A directory (with a child inside it) sits where the entry file would go. Writing the
        // entry must then fail, which makes the notice and its button appear.
        QVERIFY(QDir().mkpath(autostart + QStringLiteral("/app.vantly.loomia.desktop/inside")));
        // Records every folder the view asks to open, and reports success.
        struct Opened final : DesktopServices {
            bool reveal(const std::filesystem::path&) override { return true; }
            bool openFolder(const std::filesystem::path& folder) override {
                folders.push_back(folder);
                return true;
            }
            std::vector<std::filesystem::path> folders;
        } desktop;
        PreviewModel preview;
        // Makes the content view show the settings page rather than the work area.
        preview.model()->showSettings.set(true);
        // Unlike the other tests, this view builds its own login settings, not a FakeService. The
        // click therefore reaches the autostart folder under XDG_CONFIG_HOME.
        ContentView content(preview.model(), &desktop);
        QTest::mouseClick(toggle(content, "settings.launchAtLogin"), Qt::LeftButton);
        QTRY_VERIFY(shows(content, openButton(content)));
        QTest::mouseClick(openButton(content), Qt::LeftButton);
        // Restored before the comparison, because a failing QCOMPARE returns from the test and
        // would skip a later restore.
        qputenv("XDG_CONFIG_HOME", savedConfig);
        // The button opens the autostart folder itself, not the blocked entry inside it.
        QCOMPARE(desktop.folders, std::vector<std::filesystem::path>{autostart.toStdString()});
    }

    // Run once with the icon on and once off: switching launch at login off must unregister
    // without changing the icon either way.
    void switchingLaunchAtLoginOffLeavesTheIcon() {
        for (const bool iconOn : {true, false}) {
            PreviewModel preview;
            preview.model()->showMenuBar.set(iconOn);
            // An enabled status makes the launch switch start checked.
            FakeService service{.status = LoginItemStatus::enabled};
            MenuBarSettingsView view(preview.model(), service.settings(), withTray);
            GlassSwitch* login = toggle(view, "settings.launchAtLogin");
            QVERIFY(login->isChecked());
            QTest::mouseClick(login, Qt::LeftButton);
            QVERIFY(!login->isChecked());
            QCOMPARE(service.status, LoginItemStatus::notRegistered);
            QCOMPARE(preview.model()->showMenuBar.get(), iconOn);
        }
    }

    void theIconSwitchFollowsAndWritesTheModel() {
        PreviewModel preview;
        preview.model()->showMenuBar.set(true);
        FakeService service;
        MenuBarSettingsView view(preview.model(), service.settings(), withTray);
        GlassSwitch* icon = toggle(view, "settings.menuBarVisible");
        QVERIFY(icon->isChecked());
        QTest::mouseClick(icon, Qt::LeftButton);
        QCOMPARE(preview.model()->showMenuBar.get(), false);
        // A change made in the model, not on the switch. The switch follows on the next refresh,
        // hence QTRY_VERIFY.
        preview.model()->showMenuBar.set(true);
        QTRY_VERIFY(icon->isChecked());
    }

    void anApprovalGivenElsewhereShowsOnReturn() {
        PreviewModel preview;
        FakeService service{.status = LoginItemStatus::requiresApproval};
        MenuBarSettingsView view(preview.model(), service.settings(), withTray);
        view.show();
        QTRY_VERIFY(shows(view, notice(view)));

        // Approved in the desktop's settings; the app becomes active again.
        service.status = LoginItemStatus::enabled;
        // Emitting the application's state signal by hand stands in for the user returning. The
        // view re-reads the status then.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY(!shows(view, notice(view)));
        QVERIFY(!shows(view, openButton(view)));
        QVERIFY(toggle(view, "settings.launchAtLogin")->isChecked());

        // Showing the page again reads the service too.
        view.hide();
        // Changed while the view is hidden, so only showing it again can reveal the new status.
        service.status = LoginItemStatus::notRegistered;
        view.show();
        QTRY_VERIFY(!toggle(view, "settings.launchAtLogin")->isChecked());
    }

    void withoutATrayThePageSaysSo() {
        PreviewModel preview;
        FakeService service;
        for (const bool tray : {true, false}) {
            // A fresh view per pass, sharing one service. Only the tray callback differs.
            MenuBarSettingsView view(preview.model(), service.settings(), [tray] { return tray; });
            auto* noTray = view.findChild<QLabel*>(QStringLiteral("settings.noTray"));
            QCOMPARE(shows(view, noTray), !tray);
            QVERIFY(noTray->text().startsWith("Diese Arbeitsumgebung bietet keinen Infobereich."));
        }
    }

    void theEnglishPageIsEnglish() {
        PreviewModel preview;
        preview.model()->language.set("en");
        // Refusal plus no tray makes the failure notice, its button and the no-tray label all
        // visible, so every text the page can show is checked.
        FakeService service{.refuse = true};
        MenuBarSettingsView view(preview.model(), service.settings(), [] { return false; });
        QTest::mouseClick(toggle(view, "settings.launchAtLogin"), Qt::LeftButton);
        QTRY_VERIFY(shows(view, notice(view)));
        const QStringList shown = texts(view);
        const QStringList expected{
            "Settings",
            "Open packing and extraction directly from the system tray.",
            "System Tray",
            "Show tray icon",
            "This desktop offers no system tray. The icon cannot appear; Loomia behaves as if it were "
            "hidden.",
            "The tray icon offers Pack, Extract and Quit. When the icon is visible, Loomia remains available "
            "after closing the main window.",
            "With the icon hidden, open Loomia from the application menu or the taskbar. Quit exits the app "
            "completely.",
            "Launch at login",
            "Launch at login",
            "Starts in the background after login, without opening the main window.",
            "Launch at login could not be changed. Please check the autostart folder.",
            "Open autostart folder",
        };
        for (const QString& text : expected) {
            QVERIFY2(shown.contains(text), qPrintable(text));
        }
        // "Launch at login" appears twice in the expected list, and the count confirms both copies
        // are really shown.
        QCOMPARE(shown.count("Launch at login"), 2);
        // With every expected text present, equal sizes also prove no other visible text, such as
        // a leftover German string, is shown.
        QCOMPARE(shown.size(), expected.size());
    }
};

// Generates main(), which runs every private slot above as a test, including each data row.
QTEST_MAIN(MenuBarSettingsViewTest)
#include "MenuBarSettingsViewTest.moc"
