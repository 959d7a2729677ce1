#include "app/MainMenu.h"

#include "app/AppCoordinator.h"
#include "model/ArchiveModel.h"
#include "ui/style/QtStrings.h"

#include <QApplication>
#include <QPointer>

namespace loomia {

namespace {

constexpr const char* commandProperty = "loomiaMenuCommand";

struct Item {
    const char* german;
    MenuCommand command;
    QKeySequence key;
};

// Edit commands go to the focused widget, as typing would: text fields,
// and lists for select-all.  A widget without the slot ignores them.
void sendToFocusedWidget(const char* slot) {
    if (QWidget* focused = QApplication::focusWidget()) {
        QMetaObject::invokeMethod(focused, slot);
    }
}

void perform(AppCoordinator& coordinator, MenuCommand command) {
    switch (command) {
    case MenuCommand::showInfo:
        coordinator.showInfo();
        break;
    case MenuCommand::showSettings:
        coordinator.showSettings();
        break;
    case MenuCommand::quit:
        coordinator.quit();
        break;
    case MenuCommand::addFiles:
        coordinator.addFiles();
        break;
    case MenuCommand::showMainWindow:
        coordinator.showMainWindow();
        break;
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
    case MenuCommand::showPacking:
        coordinator.showPacking();
        break;
    case MenuCommand::showExtraction:
        coordinator.showExtraction();
        break;
    }
}

QString translated(const AppCoordinator& coordinator, const char* german) {
    return qs(coordinator.model()->tr(german));
}

void addItems(QMenu& menu, AppCoordinator& coordinator, std::initializer_list<Item> items) {
    const QPointer<AppCoordinator> target(&coordinator);
    for (const Item& item : items) {
        if (item.german == nullptr) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(translated(coordinator, item.german));
        action->setShortcut(item.key);
        action->setProperty(commandProperty, static_cast<int>(item.command));
        const MenuCommand command = item.command;
        QObject::connect(action, &QAction::triggered, action, [target, command] {
            if (target) {
                perform(*target, command);
            }
        });
    }
}

// The item a submenu hangs from and the submenu share its title.
QMenu* submenu(QMenu& parent, const QString& title) {
    return parent.addMenu(title);
}

// Menus are rechecked whenever they open, so a job that started since
// shows at once.
void validateOnOpen(QMenu& menu, AppCoordinator& coordinator) {
    const QPointer<AppCoordinator> target(&coordinator);
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [target] {
        if (target) {
            target->validateMenus();
        }
    });
}

const Item separator{nullptr, MenuCommand::quit, {}};

} // namespace

std::unique_ptr<QMenu> MainMenu::build(AppCoordinator& coordinator) {
    auto menu = std::make_unique<QMenu>();
    // A menu bar would show the application's name over this menu.
    QMenu* application = submenu(*menu, QStringLiteral("Loomia"));
    addItems(*application, coordinator,
             {{"Über Loomia", MenuCommand::showInfo, {}},
              {"Einstellungen …", MenuCommand::showSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
              separator,
              {"Loomia beenden", MenuCommand::quit, QKeySequence(Qt::CTRL | Qt::Key_Q)}});
    QMenu* file = submenu(*menu, translated(coordinator, "Ablage"));
    addItems(*file, coordinator,
             {{"Dateien hinzufügen …", MenuCommand::addFiles, QKeySequence(Qt::CTRL | Qt::Key_O)},
              {"Hauptfenster", MenuCommand::showMainWindow, QKeySequence(Qt::CTRL | Qt::Key_1)}});
    QMenu* edit = submenu(*menu, translated(coordinator, "Bearbeiten"));
    addItems(*edit, coordinator,
             {{"Rückgängig", MenuCommand::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
              {"Ausschneiden", MenuCommand::cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
              {"Kopieren", MenuCommand::copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
              {"Einfügen", MenuCommand::paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
              {"Alles auswählen", MenuCommand::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A)}});
    for (QMenu* each : {menu.get(), application, file, edit}) {
        validateOnOpen(*each, coordinator);
    }
    return menu;
}

std::unique_ptr<QMenu> MainMenu::buildStatusMenu(AppCoordinator& coordinator) {
    auto menu = std::make_unique<QMenu>();
    addItems(*menu, coordinator,
             {{"Packen", MenuCommand::showPacking, {}},
              {"Entpacken", MenuCommand::showExtraction, {}},
              {"Einstellungen …", MenuCommand::showSettings, {}},
              separator,
              {"Beenden", MenuCommand::quit, {}}});
    validateOnOpen(*menu, coordinator);
    return menu;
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
        if (const QMenu* inner = action->menu()) {
            items += commandItems(*inner);
        } else if (command(action)) {
            items << action;
        }
    }
    return items;
}

} // namespace loomia
