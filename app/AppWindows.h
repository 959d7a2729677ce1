#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace loomia {

class ArchiveModel;
class CompactProgressView;
class GlassProgressWindow;
class MainWindow;

// The two windows, each made on first use and then kept (only ever
// hidden): presenting, hiding, centring on first show, fitting the compact
// window's height, and the main menu's shortcuts in both.  What closing
// means is the owner's decision: a window's close request goes to
// `closeRequested`.
class AppWindows final : public QObject {
    Q_OBJECT
public:
    AppWindows(std::shared_ptr<ArchiveModel> model, std::function<void()> closeRequested);
    ~AppWindows() override;

    MainWindow* main() const { return main_.get(); }
    GlassProgressWindow* progress() const { return progress_.get(); }

    // Shows one window in front, hiding the other.
    void presentMain();
    void presentProgress();
    void hideAll();
    // The compact window as tall as its card (within the model's compact
    // height); its top-left corner stays.  Nothing before the window exists.
    void fitProgress();
    // Brings an existing compact window to the front without activating it.
    void raiseProgress();

    // The menu whose items both windows take as shortcuts and whose menu
    // the main window's button opens.
    void setMenu(QMenu* menu);

private:
    void attachMenu(QWidget& window) const;

    std::shared_ptr<ArchiveModel> model_;
    std::function<void()> closeRequested_;
    QMenu* menu_ = nullptr;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<GlassProgressWindow> progress_;
    CompactProgressView* progressView_ = nullptr; // owned by progress_
};

} // namespace loomia
