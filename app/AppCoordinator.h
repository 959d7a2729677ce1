#pragma once

#include "app/MenuCommands.h"
#include "app/QtTranslations.h"

#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QSystemTrayIcon>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace loomia {

class AppWindows;
class ArchiveModel;
class GlassProgressWindow;
class MainMenu;
class TrayIcon;
enum class Mode;
class MainWindow;
class ModelBinding;

// The glue between the desktop and the one archive model: decides between a
// normal and a background launch, turns opened documents into a packing or
// an extraction job, shows the main or the compact window, acts when a run
// ends, and decides what closing a window and quitting do.  Main thread
// only.  The model reaches it only through callbacks that hold it weakly.
class AppCoordinator final : public QObject, public MenuCommands {
    Q_OBJECT
public:
    using Path = std::filesystem::path;

    AppCoordinator(std::shared_ptr<ArchiveModel> model, QStringList launchArguments);
    ~AppCoordinator() override;

    // The end of launching: the background decision, the activity probe,
    // the file arguments, pending documents and the delayed main window.
    void finishLaunching();
    // Documents opened with the application (arguments of this or a later
    // launch); waits while a job runs.
    void receive(const std::vector<Path>& urls);
    void beginPending();
    // A later launch without documents; one in the background (the
    // autostart firing while Loomia runs) changes nothing.
    void reopen(bool background = false);
    // Hides both windows; with the tray icon on the process keeps running,
    // otherwise it quits.
    void closeWindowsOrQuit();
    // A window's close button: cancels a running job, else closes or quits.
    void windowShouldClose();
    // The program's one way to end, for the menu, the shortcut, the tray,
    // the updater and the session: cancels a running job, waits a bounded
    // time for its tool and work folders to go, and leaves the event loop
    // without asking the windows (they only hide, so they would refuse).
    void quit();
    // The part of quitting that runs as the event loop ends.
    void prepareToQuit();

    void showProgress();
    void showMainWindow();
    void fitCompactWindow();

    // The main menu in the model's language (made once, retitled after);
    // the main window's menu button opens it and its shortcuts work in
    // both windows.
    void installMenu();
    // Creates, refreshes or removes the tray icon as the model's
    // `showMenuBar` and the desktop's tray say.
    void updateStatusItem();

    // Menu actions.
    void addFiles();
    void showInfo();
    void showSettings();
    void showPacking();
    void showExtraction();
    // Shows the work area of `mode`; a different mode starts afresh.  While
    // a job runs only the compact window comes forward.
    void selectMode(Mode mode);
    // Settings, pack and extract wait while a job runs; the rest always work.
    bool validateMenuItem(const QAction* item) const;
    // Applies validateMenuItem to every item of both menus.
    void validateMenus();

    // The menus' commands.
    void perform(MenuCommand command) override;
    bool isEnabled(MenuCommand command) const override;

    QMenu* mainMenu() const;
    QSystemTrayIcon* statusItem() const;
    QMenu* statusMenu() const;
    // Whether the desktop shows tray icons; tests give their own answer.
    void setTrayAvailability(std::function<bool()> available) { trayAvailable_ = std::move(available); }

    const std::shared_ptr<ArchiveModel>& model() const { return model_; }
    MainWindow* mainWindow() const;
    GlassProgressWindow* progressWindow() const;
    bool launchedInBackground() const { return launchedInBackground_; }
    const std::vector<Path>& pending() const { return pending_; }

    // The documents among launch arguments: those that name an existing
    // item, made absolute against the current folder, in order.
    static std::vector<Path> documentArguments(const QStringList& arguments);

private:
    void installCallbacks();
    void finished(bool success);
    void bringCompactToFront();
    // Whether closing keeps the process running: the tray icon is on and
    // the desktop has a tray.
    bool keepsRunningInTray() const;

    std::shared_ptr<ArchiveModel> model_;
    bool receivedDocuments_ = false;
    std::vector<Path> pending_;
    bool ready_ = false;
    bool launchedInBackground_ = false;
    // quit() was asked for: what a modal dialog interrupted goes no further.
    bool quitting_ = false;
    const QStringList launchArguments_;
    std::unique_ptr<ModelBinding> binding_;
    // Both windows, made on first use and kept; only ever hidden.
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<MainMenu> menus_;
    std::unique_ptr<TrayIcon> statusItem_;
    std::function<bool()> trayAvailable_ = &QSystemTrayIcon::isSystemTrayAvailable;
    QtTranslations qtTranslations_;
};

} // namespace loomia
