#pragma once

#include "app/MenuCommands.h"

#include <QMenu>

#include <functional>
#include <memory>
#include <optional>

namespace loomia {

struct MenuItem;

// The application's menus, made once and retitled when the language
// changes: the main menu (the application menu, "Ablage" and "Bearbeiten"
// as submenus, with shortcuts and none for closing a window) and the tray
// icon's menu (pack, extract, settings, quit).  Items are rechecked
// against their target whenever a menu opens.
class MainMenu {
public:
    // German text -> the interface language's.
    using Translate = std::function<QString(const char* german)>;

    explicit MainMenu(MenuCommands& commands);
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    void retitle(const Translate& translate);
    // Enables each command item as its target says.
    void validate();

    QMenu* menu() const { return menu_.get(); }
    QMenu* statusMenu() const { return statusMenu_.get(); }

    static std::optional<MenuCommand> command(const QAction* item);
    // Every command item of a menu and its submenus, in order.
    static QList<QAction*> commandItems(const QMenu& menu);

private:
    void addItems(QMenu& menu, std::initializer_list<MenuItem> items);
    void perform(MenuCommand command);

    MenuCommands& commands_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QMenu> statusMenu_;
};

} // namespace loomia
