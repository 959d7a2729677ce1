#pragma once

#include "platform/DesktopServices.h"
#include "ui/binding/ModelBinding.h"

#include <QPainterPath>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace loomia {

class ActionBar;
class ArchiveContentsPanel;
class ArchiveModel;
class DesktopServices;
class ErrorAlert;
class InfoView;
class LanguageSwitch;
class MenuButton;
class SheetOverlay;
class Sidebar;
class WorkArea;

// The main window's content: the sidebar and, 4 to its right, the main
// column on glass with the menu button and the language switch on top and the page the sidebar
// chose below it (settings, about, or the work mode's page with the action
// bar under it).  It also owns the main window's error alert and its two
// sheets, the formats overview and the licences.
class ContentView final : public QWidget {
    Q_OBJECT
public:
    // Reveals go through `desktop` when given, else through the desktop's
    // file manager.
    explicit ContentView(std::shared_ptr<ArchiveModel> model, DesktopServices* desktop = nullptr,
                         QWidget* parent = nullptr);

    Sidebar* sidebar() const { return sidebar_; }
    LanguageSwitch* languageSwitch() const { return languageSwitch_; }
    // Opens the application's menus; the application gives it its menu.
    MenuButton* menuButton() const { return menuButton_; }
    WorkArea* workArea() const { return workArea_; }
    // List mode's page while a listing is loaded, in the work area's place.
    ArchiveContentsPanel* contentsPanel() const { return contentsPanel_; }
    ActionBar* actionBar() const { return actionBar_; }
    ErrorAlert* errorAlert() const { return alert_; }
    // The page shown now: the settings page, the about page or the mode page.
    QWidget* currentPage() const;
    QWidget* settingsPage() const { return settingsPage_; }
    QWidget* infoPage() const { return infoPage_; }
    // The about page's view, built the first time the page is shown.
    InfoView* infoView() const { return infoView_; }
    QWidget* modePage() const { return modePage_; }
    // The modal sheet layers: the licences and the formats overview, each
    // while the model asks for it.
    SheetOverlay* sheetOverlay() const { return sheet_; }
    SheetOverlay* formatsOverlay() const { return formatsSheet_; }
    // A listing's password question.
    SheetOverlay* passwordOverlay() const { return passwordSheet_; }
    // The two panes as they are drawn, in the view's coordinates: the
    // sidebar's and the main column's rounded rectangles.  The sheets dim
    // only inside them.
    QPainterPath paneShape() const;
    // Stacks `layer`, one of the view's children, in front of the panes and
    // behind the sheets (the window's outline and buttons).
    void putBehindSheets(QWidget* layer);

private:
    void refresh(const ChangedProperties& changed);
    void refreshSheets(const ChangedProperties& changed);

    std::shared_ptr<ArchiveModel> model_;
    std::unique_ptr<DesktopServices> ownDesktop_;
    DesktopServices& desktop_;
    ModelBinding binding_;
    Sidebar* sidebar_;
    QWidget* mainColumn_ = nullptr;
    MenuButton* menuButton_;
    LanguageSwitch* languageSwitch_;
    QStackedWidget* pages_;
    QWidget* settingsPage_;
    QWidget* infoPage_;
    InfoView* infoView_ = nullptr;
    QWidget* modePage_;
    WorkArea* workArea_;
    ArchiveContentsPanel* contentsPanel_;
    ActionBar* actionBar_;
    ErrorAlert* alert_;
    SheetOverlay* sheet_ = nullptr;
    SheetOverlay* formatsSheet_ = nullptr;
    SheetOverlay* passwordSheet_ = nullptr;
};

} // namespace loomia
