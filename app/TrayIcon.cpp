/*
 * Gives the tray item its picture, tooltip and menu, then shows it. A click or double click emits
 * activated, and other activation reasons emit nothing.
 */
#include "app/TrayIcon.h"

#include "app/RARMenuIcon.h"

#include <QMenu>
#include <QPixmap>

namespace loomia {

TrayIcon::TrayIcon(QMenu* menu) {
    item_.setIcon(QIcon(QPixmap::fromImage(RARMenuIcon::image())));
    item_.setToolTip(QStringLiteral("Loomia"));
    item_.setContextMenu(menu);
    connect(&item_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            Q_EMIT activated();
        }
    });
    item_.show();
}

} // namespace loomia
