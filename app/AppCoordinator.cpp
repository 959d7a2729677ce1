#include "app/AppCoordinator.h"

#include "app/GlassProgressWindow.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/RARMenuIcon.h"
#include "engine/volumes/ArchiveInputs.h"
#include "model/AppActivity.h"
#include "model/ArchiveLaunchPolicy.h"
#include "model/ArchiveModel.h"
#include "platform/qt/QtDesktopServices.h"
#include "ui/binding/ModelBinding.h"
#include "ui/compact/CompactProgressView.h"
#include "ui/main/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace loomia {

namespace {

constexpr int mainWindowDelayMs = 200;
constexpr int handOnDelayMs = 80;
constexpr auto quitWait = std::chrono::seconds(3);

void centre(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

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
      binding_(std::make_unique<ModelBinding>(model_)) {
    installCallbacks();
    connect(binding_.get(), &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.contains(model_->busy)) {
            validateMenus();
        }
    });
}

AppCoordinator::~AppCoordinator() {
    AppActivity::setBusy({});
}

void AppCoordinator::installCallbacks() {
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
    model.onHideCompact = [self] {
        if (self) {
            if (self->progressWindow_) {
                self->progressWindow_->hide();
            }
            self->model_->compactMode.set(false);
        }
    };
    model.onFinished = [self](bool success) {
        if (self) {
            self->finished(success);
        }
    };
    model.onLanguageChange = [self] {
        if (self) {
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

std::vector<AppCoordinator::Path> AppCoordinator::documentArguments(const QStringList& arguments) {
    std::vector<Path> documents;
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        if (argument.startsWith('-')) {
            continue;
        }
        const QFileInfo info(QDir::current(), argument);
        if (info.exists() || info.isSymLink()) {
            documents.emplace_back(QDir::cleanPath(info.absoluteFilePath()).toStdString());
        }
    }
    return documents;
}

void AppCoordinator::finishLaunching() {
    launchedInBackground_ = ArchiveLaunchPolicy::isBackgroundLaunch(toStd(launchArguments_));
    const QPointer<AppCoordinator> self(this);
    AppActivity::setBusy([self] { return self && self->model_->busy.get(); });
    ready_ = true;
    installMenu();
    updateStatusItem();
    const std::vector<Path> documents = documentArguments(launchArguments_);
    if (!documents.empty()) {
        receive(documents);
    }
    if (!pending_.empty()) {
        beginPending();
    }
    QTimer::singleShot(mainWindowDelayMs, this, [this] {
        if (!receivedDocuments_ && !launchedInBackground_) {
            showMainWindow();
        }
    });
}

void AppCoordinator::receive(const std::vector<Path>& urls) {
    receivedDocuments_ = true;
    for (const Path& url : urls) {
        if (std::ranges::find(pending_, url) == pending_.end()) {
            pending_.push_back(url);
        }
    }
    if (ready_ && !model_->busy.get()) {
        QTimer::singleShot(handOnDelayMs, this, &AppCoordinator::beginPending);
    }
}

void AppCoordinator::beginPending() {
    ArchiveModel& model = *model_;
    if (model.busy.get() || pending_.empty()) {
        return;
    }
    const std::vector<Path> urls = std::exchange(pending_, {});
    const bool extract = ArchiveInputs::shouldExtract(urls);
    model.mode.set(extract ? Mode::unpack : Mode::pack);
    model.showSettings.set(false);
    model.showInfo.set(false);
    model.files.set({});
    model.accept(urls);
    if (!extract) {
        model.error.set(std::nullopt);
        showMainWindow();
        return;
    }
    model.compactMode.set(true);
    model.error.set(std::nullopt);
    const std::vector<Path>& accepted = model.files.get();
    model.currentArchive.set(accepted.empty() ? std::string() : accepted.front().filename().string());
    model.currentIndex.set(1);
    model.totalArchives.set(static_cast<std::int64_t>(accepted.size()));
    showProgress();
    if (!model.unpackDestination.get()) {
        model.chooseDestination();
    }
    if (!model.unpackDestination.get()) {
        model.error.set("Bitte zuerst einen Zielordner auswählen.");
        fitCompactWindow();
        return;
    }
    model.start();
    if (!model.busy.get() && model.error.get()) {
        fitCompactWindow();
    }
}

void AppCoordinator::finished(bool success) {
    fitCompactWindow();
    if (success && !pending_.empty()) {
        beginPending();
        return;
    }
    const ArchiveModel& model = *model_;
    if (success && (model.mode.get() == Mode::pack || model.mode.get() == Mode::unpack)) {
        const ArchiveCompletionActions actions = model.completionActions(true);
        if (actions.reveal) {
            std::vector<Path> outputs;
            for (const ArchiveQueueItem& item : model.queue.get()) {
                if (item.output) {
                    outputs.push_back(*item.output);
                }
            }
            if (!outputs.empty()) {
                QtDesktopServices().reveal(outputs);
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
    if (progressWindow_) {
        fitCompactWindow();
        progressWindow_->show();
        progressWindow_->raise();
    }
}

void AppCoordinator::reopen() {
    if (model_->busy.get() && model_->compactMode.get()) {
        showProgress();
    } else {
        showMainWindow();
    }
}

bool AppCoordinator::keepsRunningInTray() const {
    return model_->showMenuBar.get() && trayAvailable_();
}

void AppCoordinator::closeWindowsOrQuit() {
    if (mainWindow_) {
        mainWindow_->hide();
    }
    if (progressWindow_) {
        progressWindow_->hide();
    }
    model_->compactMode.set(false);
    if (!keepsRunningInTray()) {
        quit();
    }
}

void AppCoordinator::windowShouldClose() {
    if (model_->busy.get()) {
        model_->cancel();
        return;
    }
    closeWindowsOrQuit();
}

void AppCoordinator::quit() {
    // QCoreApplication::quit() would first close every window and give up
    // when one refuses; exit() ends the loop, and aboutToQuit cleans up.
    QCoreApplication::exit(0);
}

void AppCoordinator::prepareToQuit() {
    // The tool ends and its work folders go before the process does.
    if (model_->busy.get()) {
        model_->cancel();
    }
    model_->shutdown(quitWait);
}

void AppCoordinator::showProgress() {
    if (mainWindow_) {
        mainWindow_->hide();
    }
    if (!progressWindow_) {
        progressWindow_ = std::make_unique<GlassProgressWindow>(new CompactProgressView(model_));
        connect(progressWindow_.get(), &GlassProgressWindow::closeRequested, this,
                &AppCoordinator::windowShouldClose);
        attachMenu(*progressWindow_);
        fitCompactWindow();
        centre(*progressWindow_);
    }
    fitCompactWindow();
    progressWindow_->show();
    progressWindow_->raise();
    progressWindow_->activateWindow();
}

void AppCoordinator::showMainWindow() {
    if (model_->busy.get() && model_->compactMode.get()) {
        showProgress();
        return;
    }
    model_->compactMode.set(false);
    if (progressWindow_) {
        progressWindow_->hide();
    }
    if (!mainWindow_) {
        mainWindow_ = std::make_unique<MainWindow>(model_);
        connect(mainWindow_.get(), &MainWindow::closeRequested, this, &AppCoordinator::windowShouldClose);
        attachMenu(*mainWindow_);
        centre(*mainWindow_);
    }
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void AppCoordinator::fitCompactWindow() {
    if (!progressWindow_) {
        return;
    }
    // The top-left corner stays; the window grows and shrinks downward.
    const QPoint topLeft = progressWindow_->pos();
    const int height = static_cast<int>(std::lround(model_->compactHeight() + 54));
    progressWindow_->setFixedSize(GlassProgressWindow::contentWidth, height);
    progressWindow_->move(topLeft);
}

void AppCoordinator::installMenu() {
    // The old menu and its items go; their shortcuts leave the windows.
    mainMenu_ = MainMenu::build(*this);
    for (QWidget* window :
         {static_cast<QWidget*>(mainWindow_.get()), static_cast<QWidget*>(progressWindow_.get())}) {
        if (window) {
            attachMenu(*window);
        }
    }
    validateMenus();
}

void AppCoordinator::attachMenu(QWidget& window) const {
    if (!mainMenu_) {
        return;
    }
    if (auto* main = qobject_cast<MainWindow*>(&window)) {
        main->content()->menuButton()->setMenu(mainMenu_.get());
    }
    window.addActions(MainMenu::commandItems(*mainMenu_));
}

void AppCoordinator::updateStatusItem() {
    if (!ready_) {
        return;
    }
    if (!model_->showMenuBar.get() || !trayAvailable_()) {
        statusItem_.reset();
        statusMenu_.reset();
        return;
    }
    if (!statusItem_) {
        statusItem_ = std::make_unique<QSystemTrayIcon>();
    }
    statusItem_->setIcon(QIcon(QPixmap::fromImage(RARMenuIcon::image())));
    statusItem_->setToolTip(QStringLiteral("Loomia"));
    // The tray keeps the old menu until it has the new one.
    std::unique_ptr<QMenu> previous = std::exchange(statusMenu_, MainMenu::buildStatusMenu(*this));
    statusItem_->setContextMenu(statusMenu_.get());
    previous.reset();
    validateMenus();
    statusItem_->show();
}

void AppCoordinator::addFiles() {
    showMainWindow();
    model_->chooseFiles();
}

void AppCoordinator::showInfo() {
    model_->showSettings.set(false);
    model_->showInfo.set(true);
    showMainWindow();
}

void AppCoordinator::showSettings() {
    if (model_->busy.get()) {
        showProgress();
        return;
    }
    model_->showInfo.set(false);
    model_->showSettings.set(true);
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
    model.showSettings.set(false);
    model.showInfo.set(false);
    if (model.mode.get() != mode) {
        model.mode.set(mode);
        model.files.set({});
        model.queue.set({});
        model.result.set(std::nullopt);
    }
    showMainWindow();
}

bool AppCoordinator::validateMenuItem(const QAction* item) const {
    switch (MainMenu::command(item).value_or(MenuCommand::showInfo)) {
    case MenuCommand::showPacking:
    case MenuCommand::showExtraction:
    case MenuCommand::showSettings:
        return !model_->busy.get();
    default:
        return true;
    }
}

void AppCoordinator::validateMenus() {
    for (const QMenu* menu : {mainMenu_.get(), statusMenu_.get()}) {
        if (menu) {
            for (QAction* item : MainMenu::commandItems(*menu)) {
                item->setEnabled(validateMenuItem(item));
            }
        }
    }
}

} // namespace loomia
