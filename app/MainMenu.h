#pragma once

#include <QMenu>

#include <memory>
#include <optional>

namespace loomia {

class AppCoordinator;

// What a menu item does; stored in the item so the coordinator can tell
// which items to enable.
enum class MenuCommand {
    showInfo,
    showSettings,
    quit,
    addFiles,
    showMainWindow,
    undo,
    cut,
    copy,
    paste,
    selectAll,
    showPacking,
    showExtraction,
};

// The application's menus, titled in the model's language at build time.
// Each build makes new menus; the caller owns them.
struct MainMenu {
    // The main menu: the application menu, "Ablage" and "Bearbeiten" as
    // submenus, with Ctrl shortcuts (and none for closing a window).
    static std::unique_ptr<QMenu> build(AppCoordinator& coordinator);
    // The tray icon's menu: pack, extract, settings, quit.
    static std::unique_ptr<QMenu> buildStatusMenu(AppCoordinator& coordinator);
    static std::optional<MenuCommand> command(const QAction* item);
    // Every command item of a menu and its submenus, in order.
    static QList<QAction*> commandItems(const QMenu& menu);
};

} // namespace loomia
