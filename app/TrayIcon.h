#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QMenu;

namespace loomia {

// The tray icon while it is switched on: the tray picture, the tooltip, the
// tray menu, and a click that asks for the window.  Made even while the
// desktop has no tray: Qt docks the icon when a tray appears (a panel that
// starts after Loomia, or restarts).
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QMenu* menu);

    QSystemTrayIcon& item() { return item_; }

Q_SIGNALS:
    // A click (or double click) on the icon.
    void activated();

private:
    QSystemTrayIcon item_;
};

} // namespace loomia
