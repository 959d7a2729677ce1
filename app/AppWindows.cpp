/*
 * Owns the main and the compact window, creating each on its first presentation and afterwards
 * only hiding it. presentMain and presentProgress each hide the other window, and both windows
 * pass their close requests to the owner's callback. The compact window's size follows its view's
 * preferred height and is refitted whenever the view reports a change. The menu's command actions
 * are attached to each window when it is made, or to existing ones once setMenu arrives.
 */
#include "app/AppWindows.h"

#include "app/GlassProgressWindow.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "model/ArchiveModel.h"
#include "ui/compact/CompactProgressView.h"
#include "ui/main/ContentView.h"
#include "ui/main/MenuButton.h"

#include <QGuiApplication>
#include <QScreen>

namespace loomia {

namespace {

void centre(QWidget& window) {
    // Centres on the primary screen's available area; without a screen the window stays where it
    // is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

// Shows `window` in front, also when the user minimised it: showing an
// already shown window would leave it in the taskbar.  A maximised window
// stays maximised.
void bringToFront(QWidget& window, bool activate) {
    if (window.windowState() & Qt::WindowMinimized) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    if (activate) {
        window.activateWindow();
    }
}

} // namespace

AppWindows::AppWindows(std::shared_ptr<ArchiveModel> model, std::function<void()> closeRequested)
    : model_(std::move(model)), closeRequested_(std::move(closeRequested)) {}

AppWindows::~AppWindows() = default;

void AppWindows::presentMain() {
    if (progress_) {
        progress_->hide();
    }
    if (!main_) {
        main_ = std::make_unique<MainWindow>(model_);
        connect(main_.get(), &MainWindow::closeRequested, this, [this] { closeRequested_(); });
        attachMenu(*main_);
        centre(*main_);
    }
    bringToFront(*main_, true);
}

void AppWindows::presentProgress() {
    if (main_) {
        main_->hide();
    }
    if (!progress_) {
        // The view has no parent until the window's layout takes it; from then on the window owns
        // it.
        progressView_ = new CompactProgressView(model_);
        // The card's rows decide its height within the model's.
        connect(progressView_, &CompactProgressView::heightChanged, this, &AppWindows::fitProgress);
        progress_ = std::make_unique<GlassProgressWindow>(progressView_);
        connect(progress_.get(), &GlassProgressWindow::closeRequested, this, [this] { closeRequested_(); });
        attachMenu(*progress_);
        // Fitting before centring means centring uses the final height.
        fitProgress();
        centre(*progress_);
    }
    // Refits on each presentation, since the card may have changed while the window was hidden.
    fitProgress();
    bringToFront(*progress_, true);
}

void AppWindows::hideAll() {
    for (QWidget* window : {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(progress_.get())}) {
        if (window) {
            window->hide();
        }
    }
}

void AppWindows::fitProgress() {
    if (!progress_) {
        return;
    }
    // The top-left corner stays; the window grows and shrinks downward.
    const QPoint topLeft = progress_->pos();
    // The width is fixed at contentWidth and the height is the view's preferred one, so the window
    // cannot be resized.
    progress_->setFixedSize(GlassProgressWindow::contentWidth, progressView_->preferredHeight());
    progress_->move(topLeft);
}

void AppWindows::raiseProgress() {
    if (progress_) {
        fitProgress();
        bringToFront(*progress_, false);
    }
}

void AppWindows::setMenu(QMenu* menu) {
    menu_ = menu;
    // Windows made before the menu existed get its shortcuts now; later ones get them in
    // attachMenu when they are made.
    for (QWidget* window : {static_cast<QWidget*>(main_.get()), static_cast<QWidget*>(progress_.get())}) {
        if (window) {
            attachMenu(*window);
        }
    }
}

void AppWindows::attachMenu(QWidget& window) const {
    if (!menu_) {
        return;
    }
    if (auto* main = qobject_cast<MainWindow*>(&window)) {
        main->content()->menuButton()->setMenu(menu_);
    }
    // Actions added to a window fire their shortcuts while that window is active, so the shortcuts
    // work in both windows.
    window.addActions(MainMenu::commandItems(*menu_));
}

} // namespace loomia
