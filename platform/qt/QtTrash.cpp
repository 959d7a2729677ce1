/*
 * Moves one item to the desktop trash through QFile and turns a failure into an ArchiveFailure
 * whose German message names the item.
 */
#include "platform/qt/QtTrash.h"

#include "engine/ArchiveFailure.h"

#include <QFile>
#include <QString>

namespace loomia {

void moveToDesktopTrash(const std::filesystem::path& item) {
    const QString path = QString::fromStdString(item.string());
    if (!QFile::moveToTrash(path)) {
        throw ArchiveFailure("„" + item.filename().string() +
                             "“ konnte nicht in den Papierkorb verschoben werden.");
    }
}

} // namespace loomia
