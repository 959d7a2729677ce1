/*
 * Builds the main menu with three submenus and the tray menu from item tables, tagging each action
 * with its command and its German title as Qt properties. A triggered action goes through perform,
 * which sends edit commands to the focused widget and all others to the MenuCommands target.
 * retitle walks every menu recursively and sets texts from the stored German titles. validate
 * enables the command actions as the target decides and runs again each time a menu opens.
 */
#include "app/MainMenu.h"

#include <QApplication>

namespace loomia {

namespace {

// Holds the MenuCommand as an int; its presence marks an action as a command item.
constexpr const char* commandProperty = "loomiaMenuCommand";
// The German title an item or submenu is retitled from.
constexpr const char* germanProperty = "loomiaGermanTitle";

// Edit commands go to the focused widget, as typing would: text fields,
// and lists for select-all.  A widget without the slot ignores them.
void sendToFocusedWidget(const char* slot) {
    if (QWidget* focused = QApplication::focusWidget()) {
        // Only the focused widget itself is asked, not its parents.
        QMetaObject::invokeMethod(focused, slot);
    }
}

// The item a submenu hangs from and the submenu share its title; a title
// that is a name is not translated.
QMenu* submenu(QMenu& parent, const char* german, bool translated = true) {
    // Without germanProperty, retitle leaves the title as it is.
    QMenu* inner = parent.addMenu(QString::fromUtf8(german));
    if (translated) {
        inner->menuAction()->setProperty(germanProperty, QString::fromUtf8(german));
    }
    return inner;
}

} // namespace

struct MenuItem {
    const char* german; // none: a separator
    MenuCommand command;
    QKeySequence key;
};

MainMenu::MainMenu(MenuCommands& commands)
    : commands_(commands), menu_(std::make_unique<QMenu>()), statusMenu_(std::make_unique<QMenu>()) {
    // A menu bar would show the application's name over this menu.
    QMenu* application = submenu(*menu_, "Loomia", false);
    // A null title adds a separator; its command is never used.
    addItems(*application,
             {{"Über Loomia", MenuCommand::showInfo, {}},
              {"Einstellungen …", MenuCommand::showSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
              {nullptr, MenuCommand::quit, {}},
              {"Loomia beenden", MenuCommand::quit, QKeySequence(Qt::CTRL | Qt::Key_Q)}});
    QMenu* file = submenu(*menu_, "Ablage");
    addItems(*file, {{"Dateien hinzufügen …", MenuCommand::addFiles, QKeySequence(Qt::CTRL | Qt::Key_O)},
                     {"Hauptfenster", MenuCommand::showMainWindow, QKeySequence(Qt::CTRL | Qt::Key_1)}});
    // The desktop's own sequences for editing, as in every text field.
    QMenu* edit = submenu(*menu_, "Bearbeiten");
    addItems(*edit, {{"Rückgängig", MenuCommand::undo, QKeySequence::Undo},
                     {"Ausschneiden", MenuCommand::cut, QKeySequence::Cut},
                     {"Kopieren", MenuCommand::copy, QKeySequence::Copy},
                     {"Einfügen", MenuCommand::paste, QKeySequence::Paste},
                     {"Alles auswählen", MenuCommand::selectAll, QKeySequence::SelectAll}});
    addItems(*statusMenu_, {{"Packen", MenuCommand::showPacking, {}},
                            {"Entpacken", MenuCommand::showExtraction, {}},
                            {"Einstellungen …", MenuCommand::showSettings, {}},
                            {nullptr, MenuCommand::quit, {}},
                            {"Beenden", MenuCommand::quit, {}}});
    // Menus are rechecked whenever they open, so a job that started since
    // shows at once.
    for (QMenu* each : {menu_.get(), application, file, edit, statusMenu_.get()}) {
        QObject::connect(each, &QMenu::aboutToShow, each, [this] { validate(); });
    }
}

void MainMenu::addItems(QMenu& menu, std::initializer_list<MenuItem> items) {
    for (const MenuItem& item : items) {
        if (item.german == nullptr) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.german));
        action->setShortcut(item.key);
        action->setProperty(commandProperty, static_cast<int>(item.command));
        action->setProperty(germanProperty, QString::fromUtf8(item.german));
        const MenuCommand command = item.command;
        // The action is the connection's context, so the connection goes with the action;
        // MainMenu's perform handles edit commands before any reach the target.
        QObject::connect(action, &QAction::triggered, action, [this, command] { perform(command); });
    }
}

void MainMenu::perform(MenuCommand command) {
    switch (command) {
    case MenuCommand::undo:
        sendToFocusedWidget("undo");
        break;
    case MenuCommand::cut:
        sendToFocusedWidget("cut");
        break;
    case MenuCommand::copy:
        sendToFocusedWidget("copy");
        break;
    case MenuCommand::paste:
        sendToFocusedWidget("paste");
        break;
    case MenuCommand::selectAll:
        sendToFocusedWidget("selectAll");
        break;
    default:
        commands_.perform(command);
        break;
    }
}

void MainMenu::retitle(const Translate& translate) {
    // The lambda takes itself as an argument to recurse into submenus, since a lambda cannot name
    // itself.
    const auto retitleAll = [&translate](const QMenu& menu, const auto& self) -> void {
        for (QAction* action : menu.actions()) {
            const QVariant german = action->property(germanProperty);
            if (german.isValid()) {
                // The UTF-8 buffer lives until the end of this statement, so translate must not
                // keep the pointer.
                action->setText(translate(german.toString().toUtf8().constData()));
            }
            if (const QMenu* inner = action->menu()) {
                self(*inner, self);
            }
        }
    };
    retitleAll(*menu_, retitleAll);
    retitleAll(*statusMenu_, retitleAll);
}

void MainMenu::validate() {
    for (const QMenu* menu : {menu_.get(), statusMenu_.get()}) {
        for (QAction* item : commandItems(*menu)) {
            // command() always has a value here, because commandItems keeps only actions that have
            // one.
            item->setEnabled(commands_.isEnabled(*command(item)));
        }
    }
}

std::optional<MenuCommand> MainMenu::command(const QAction* item) {
    const QVariant value = item ? item->property(commandProperty) : QVariant();
    if (!value.isValid()) {
        return std::nullopt;
    }
    return static_cast<MenuCommand>(value.toInt());
}

QList<QAction*> MainMenu::commandItems(const QMenu& menu) {
    QList<QAction*> items;
    for (QAction* action : menu.actions()) {
        // Submenu actions are descended into and not returned; separators and untagged actions are
        // left out.
        if (const QMenu* inner = action->menu()) {
            items += commandItems(*inner);
        } else if (command(action)) {
            items << action;
        }
    }
    return items;
}

} // namespace loomia
