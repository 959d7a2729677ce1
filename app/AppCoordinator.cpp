/*
 * Connects the archive model to the windows, the menus and the tray icon. The constructor hooks
 * the model's callbacks, and finishLaunching marks the coordinator ready and builds the menu and
 * the tray icon. Documents from the arguments or from later launches collect in pending_ until
 * beginPending hands them to the model as one packing or extraction batch; extraction goes
 * straight to the compact window, asks for a destination if none is set, and starts the run. When
 * a run ends, finished either starts the next pending batch or applies the model's completion
 * actions. Close requests and quitting meet in closeWindowsOrQuit and quit, whose outcome depends
 * on whether the tray keeps the process running.
 */
#include "app/AppCoordinator.h"

#include "app/AppWindows.h"
#include "app/GlassProgressWindow.h"
#include "app/MainMenu.h"
#include "app/TrayIcon.h"
#include "engine/volumes/ArchiveInputs.h"
#include "model/AppActivity.h"
#include "model/ArchiveLaunchPolicy.h"
#include "model/ArchiveModel.h"
#include "model/ListedPaths.h"
#include "ui/binding/ModelBinding.h"
#include "ui/style/QtStrings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace loomia {

namespace {

// How long launching waits before showing the main window; any documents received before the timer
// fires keep it hidden.
constexpr int mainWindowDelayMs = 200;
// Pause between receiving documents and starting them: documents arriving in several calls within
// this time join one batch, and the later timers find pending_ empty and return.
constexpr int handOnDelayMs = 80;
// Upper bound handed to the model's shutdown while quitting.
constexpr auto quitWait = std::chrono::seconds(3);

// ArchiveLaunchPolicy takes standard strings, so the launch arguments are converted one by one, in
// order.
std::vector<std::string> toStd(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& item : list) {
        result.push_back(item.toStdString());
    }
    return result;
}

} // namespace

AppCoordinator::AppCoordinator(std::shared_ptr<ArchiveModel> model, QStringList launchArguments)
    : model_(std::move(model)), launchArguments_(std::move(launchArguments)),
      binding_(std::make_unique<ModelBinding>(model_)),
      windows_(std::make_unique<AppWindows>(model_, [this] { windowShouldClose(); })) {
    installCallbacks();
    // Qt's own translations follow the model's language from the start; onLanguageChange applies
    // them again on each later change.
    qtTranslations_.apply(model_->language.get());
    // Only a change of busy revalidates the menus, so the pack, extract and settings items enable
    // and disable together with the run.
    connect(binding_.get(), &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.contains(model_->busy)) {
            validateMenus();
        }
    });
}

AppCoordinator::~AppCoordinator() {
    // Replaces the probe installed by finishLaunching, so AppActivity no longer asks this
    // coordinator.
    AppActivity::setBusy({});
}

void AppCoordinator::installCallbacks() {
    // Every callback holds a QPointer, so once the coordinator is destroyed a callback fired by
    // the model does nothing.
    const QPointer<AppCoordinator> self(this);
    ArchiveModel& model = *model_;
    model.onShowCompact = [self] {
        if (self) {
            self->showProgress();
        }
    };
    model.onCompactLayoutChange = [self] {
        if (self) {
            self->fitCompactWindow();
        }
    };
    model.onShowMain = [self] {
        if (self) {
            self->showMainWindow();
        }
    };
    // Hiding the compact window also leaves compact mode, so a later showMainWindow shows the main
    // window even while a run is busy.
    model.onHideCompact = [self] {
        if (self) {
            if (GlassProgressWindow* window = self->windows_->progress()) {
                window->hide();
            }
            self->model_->compactMode.set(false);
        }
    };
    model.onFinished = [self](bool success) {
        if (self) {
            self->finished(success);
        }
    };
    // menus and tray follow the new language; installMenu only retitles once the menu exists.
    model.onLanguageChange = [self] {
        if (self) {
            self->qtTranslations_.apply(self->model_->language.get());
            self->installMenu();
            self->updateStatusItem();
        }
    };
    model.onMenuBarChange = [self] {
        if (self) {
            self->updateStatusItem();
        }
    };
}

// Index 0 is the program itself and arguments starting with '-' are options. A name is resolved
// against the current folder, e.g. 'a/../b.zip' in /home/u becomes /home/u/b.zip if that file
// exists.
std::vector<AppCoordinator::Path> AppCoordinator::documentArguments(const QStringList& arguments) {
    std::vector<Path> documents;
    // Asked once: a file manager may hand over thousands of documents.
    const QDir current = QDir::current();
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument.startsWith('-')) {
            continue;
        }
        const QFileInfo info(current, argument);
        // A dangling symlink is still kept: exists() follows the link and is false, but
        // isSymLink() is true.
        if (info.exists() || info.isSymLink()) {
            documents.emplace_back(QDir::cleanPath(info.absoluteFilePath()).toStdString());
        }
    }
    return documents;
}

void AppCoordinator::finishLaunching() {
    launchedInBackground_ = ArchiveLaunchPolicy::isBackgroundLaunch(toStd(launchArguments_));
    const QPointer<AppCoordinator> self(this);
    // The probe reports busy only while this coordinator lives and the model is busy.
    AppActivity::setBusy([self] { return self && self->model_->busy.get(); });
    // Order matters: updateStatusItem returns early without ready_ and menus_, so both are set
    // first.
    ready_ = true;
    installMenu();
    updateStatusItem();
    const std::vector<Path> documents = documentArguments(launchArguments_);
    if (!documents.empty()) {
        receive(documents);
    }
    // Starts at once with the argument documents and any received before ready_; the timer that
    // receive scheduled then finds pending_ empty.
    if (!pending_.empty()) {
        beginPending();
    }
    // A normal launch without documents shows the main window; a background launch or one that
    // received documents shows none.
    QTimer::singleShot(mainWindowDelayMs, this, [this] {
        if (!receivedDocuments_ && !launchedInBackground_) {
            showMainWindow();
        }
    });
}

void AppCoordinator::receive(const std::vector<Path>& urls) {
    receivedDocuments_ = true;
    // ListedPaths indexes pending_, so each path is added only once, whether it is already waiting
    // or repeated within urls; each new index is registered right after push_back.
    ListedPaths listed(pending_);
    for (const Path& url : urls) {
        if (!listed.contains(url)) {
            pending_.push_back(url);
            listed.add(pending_.size() - 1);
        }
    }
    // Before launching finishes the paths only wait; while busy they wait until finished calls
    // beginPending after a successful run.
    if (ready_ && !model_->busy.get()) {
        QTimer::singleShot(handOnDelayMs, this, &AppCoordinator::beginPending);
    }
}

void AppCoordinator::beginPending() {
    ArchiveModel& model = *model_;
    if (model.busy.get() || pending_.empty()) {
        return;
    }
    // Takes the whole batch and leaves pending_ empty, so documents received while this batch runs
    // form the next one.
    const std::vector<Path> urls = std::exchange(pending_, {});
    // One decision for the whole batch: all of it is extracted or all of it is packed.
    const bool extract = ArchiveInputs::shouldExtract(urls);
    model.showWorkArea(extract ? Mode::unpack : Mode::pack);
    model.files.set({}); // also in the same mode: the opened documents replace the inputs
    model.accept(urls);
    // Packing waits in the main window for the user; only extraction starts by itself.
    if (!extract) {
        model.error.set(std::nullopt);
        showMainWindow();
        return;
    }
    model.compactMode.set(true);
    model.error.set(std::nullopt);
    const std::vector<Path>& accepted = model.files.get();
    // The name and the counts come from files, which accept filled, rather than from urls; with
    // nothing accepted the name is empty.
    model.currentArchive.set(accepted.empty() ? std::string() : accepted.front().filename().string());
    // The counter starts at 1 of the total, e.g. 1 of 3 for three accepted archives.
    model.currentIndex.set(1);
    model.totalArchives.set(static_cast<std::int64_t>(accepted.size()));
    // Nothing of the last run's progress belongs to these archives; the run
    // fills it in once it starts (a cancelled chooser starts none).
    model.fraction.set(std::nullopt);
    model.jobFraction.set(std::nullopt);
    model.currentInputBytes.set(std::nullopt);
    model.currentEntry.set("");
    model.completedEntries.set(0);
    model.expectedEntries.set(0);
    showProgress();
    if (!model.unpackDestination.get()) {
        // The chooser is modal; if quit() runs while it is open, quitting_ is set and nothing more
        // happens here.
        model.chooseDestination();
        if (quitting_) {
            return; // the session ended the program while the chooser was open
        }
    }
    // Still no destination means the chooser was cancelled; the error shows in the compact window,
    // refitted for its extra row.
    if (!model.unpackDestination.get()) {
        model.error.set("Bitte zuerst einen Zielordner auswählen.");
        fitCompactWindow();
        return;
    }
    model.start();
    // start can fail without beginning a run; the error then needs the compact window refitted.
    if (!model.busy.get() && model.error.get()) {
        fitCompactWindow();
    }
}

void AppCoordinator::finished(bool success) {
    // Refits first, since the card's rows change when a run ends.
    fitCompactWindow();
    // A successful run with queued documents goes straight on to them and skips the completion
    // actions.
    if (success && !pending_.empty()) {
        beginPending();
        return;
    }
    const ArchiveModel& model = *model_;
    // Only a successful pack or unpack applies completion actions; failures and other modes just
    // raise the compact window.
    if (success && (model.mode.get() == Mode::pack || model.mode.get() == Mode::unpack)) {
        const ArchiveCompletionActions actions = model.completionActions(true);
        if (actions.reveal) {
            std::vector<Path> outputs;
            for (const ArchiveQueueItem& item : model.queue.get()) {
                // Only queue items that produced an output are revealed.
                if (item.output) {
                    outputs.push_back(*item.output);
                }
            }
            if (!outputs.empty()) {
                model.desktop().revealAll(outputs);
            }
        }
        if (actions.quit) {
            closeWindowsOrQuit();
        } else if (actions.openWindow) {
            showMainWindow();
        } else {
            bringCompactToFront();
        }
        return;
    }
    bringCompactToFront();
}

void AppCoordinator::bringCompactToFront() {
    windows_->raiseProgress();
}

void AppCoordinator::reopen(bool background) {
    if (background) {
        return;
    }
    if (model_->busy.get() && model_->compactMode.get()) {
        showProgress();
    } else {
        showMainWindow();
    }
}

bool AppCoordinator::keepsRunningInTray() const {
    // trayAvailable_ defaults to Qt's check and can be replaced in tests.
    return model_->showMenuBar.get() && trayAvailable_();
}

void AppCoordinator::closeWindowsOrQuit() {
    windows_->hideAll();
    // Compact mode off, so a later reopen shows the main window.
    model_->compactMode.set(false);
    if (!keepsRunningInTray()) {
        quit();
    }
}

void AppCoordinator::windowShouldClose() {
    // While busy, a close request only cancels and hides nothing; the run's end decides what
    // follows.
    if (model_->busy.get()) {
        model_->cancel();
        return;
    }
    closeWindowsOrQuit();
}

void AppCoordinator::quit() {
    // QCoreApplication::quit() would first close every window and give up
    // when one refuses; exit() ends the loop, and aboutToQuit cleans up.
    quitting_ = true;
    QCoreApplication::exit(0);
    // exit() ends only the loops that run now: a dialog's, when a chooser
    // opened during launching, before the application's own loop began.
    // That one ends as soon as it starts.
    QTimer::singleShot(0, this, [] { QCoreApplication::exit(0); });
}

void AppCoordinator::prepareToQuit() {
    // The tool ends and its work folders go before the process does.
    if (model_->busy.get()) {
        // Cancelling first means the running tool is asked to stop before the bounded wait of
        // shutdown begins.
        model_->cancel();
    }
    model_->shutdown(quitWait);
}

void AppCoordinator::showProgress() {
    windows_->presentProgress();
}

void AppCoordinator::showMainWindow() {
    // While a run shows in compact mode, the compact window is shown in place of the main one.
    if (model_->busy.get() && model_->compactMode.get()) {
        showProgress();
        return;
    }
    model_->compactMode.set(false);
    windows_->presentMain();
}

void AppCoordinator::fitCompactWindow() {
    windows_->fitProgress();
}

void AppCoordinator::installMenu() {
    // MainMenu is made once and handed to the windows; every call retitles through the model's tr
    // and revalidates.
    if (!menus_) {
        menus_ = std::make_unique<MainMenu>(*this);
        windows_->setMenu(menus_->menu());
    }
    menus_->retitle([this](const char* german) { return qs(model_->tr(german)); });
    validateMenus();
}

MainWindow* AppCoordinator::mainWindow() const {
    return windows_->main();
}

GlassProgressWindow* AppCoordinator::progressWindow() const {
    return windows_->progress();
}

QMenu* AppCoordinator::mainMenu() const {
    return menus_ ? menus_->menu() : nullptr;
}

QMenu* AppCoordinator::statusMenu() const {
    // The tray menu counts as present only while the tray icon exists.
    return statusItem_ && menus_ ? menus_->statusMenu() : nullptr;
}

QSystemTrayIcon* AppCoordinator::statusItem() const {
    return statusItem_ ? &statusItem_->item() : nullptr;
}

void AppCoordinator::updateStatusItem() {
    if (!ready_ || !menus_) {
        return;
    }
    if (!model_->showMenuBar.get()) {
        // With the tray setting off the icon is destroyed; an existing icon is kept and only the
        // menus are revalidated.
        statusItem_.reset();
        return;
    }
    if (!statusItem_) {
        statusItem_ = std::make_unique<TrayIcon>(menus_->statusMenu());
        // Activating the icon acts as a reopen in the foreground.
        connect(statusItem_.get(), &TrayIcon::activated, this, [this] { reopen(); });
    }
    validateMenus();
}

void AppCoordinator::addFiles() {
    showMainWindow();
    model_->chooseFiles();
}

void AppCoordinator::showInfo() {
    model_->showInfoPage();
    showMainWindow();
}

void AppCoordinator::showSettings() {
    // While busy, settings only bring the compact window forward, as selectMode does for a mode.
    if (model_->busy.get()) {
        showProgress();
        return;
    }
    model_->showSettingsPage();
    showMainWindow();
}

void AppCoordinator::showPacking() {
    selectMode(Mode::pack);
}

void AppCoordinator::showExtraction() {
    selectMode(Mode::unpack);
}

void AppCoordinator::selectMode(Mode mode) {
    ArchiveModel& model = *model_;
    if (model.busy.get()) {
        showProgress();
        return;
    }
    model.showWorkArea(mode);
    showMainWindow();
}

bool AppCoordinator::validateMenuItem(const QAction* item) const {
    const std::optional<MenuCommand> command = MainMenu::command(item);
    // Actions without a command, such as separators and the actions of submenus, stay enabled.
    return !command || isEnabled(*command);
}

bool AppCoordinator::isEnabled(MenuCommand command) const {
    switch (command) {
    case MenuCommand::showPacking:
    case MenuCommand::showExtraction:
    case MenuCommand::showSettings:
        // Only these three commands depend on the run; all others stay enabled.
        return !model_->busy.get();
    default:
        return true;
    }
}

void AppCoordinator::validateMenus() {
    if (menus_) {
        menus_->validate();
    }
}

void AppCoordinator::perform(MenuCommand command) {
    switch (command) {
    case MenuCommand::showInfo:
        showInfo();
        break;
    case MenuCommand::showSettings:
        showSettings();
        break;
    case MenuCommand::quit:
        quit();
        break;
    case MenuCommand::addFiles:
        addFiles();
        break;
    case MenuCommand::showMainWindow:
        showMainWindow();
        break;
    case MenuCommand::showPacking:
        showPacking();
        break;
    case MenuCommand::showExtraction:
        showExtraction();
        break;
    default:
        break; // the edit commands go to the focused widget
    }
}

} // namespace loomia
