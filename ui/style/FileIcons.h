#pragma once

#include <QIcon>
#include <QString>

namespace loomia {

// The icon a file manager shows for the item at `path` (folders, and files
// by their name and content type), from the desktop's icon theme, falling
// back to the generic file and folder icons.
QIcon fileIcon(const QString& path);

} // namespace loomia
