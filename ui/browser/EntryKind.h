#pragma once

#include "engine/ArchiveEntry.h"

#include <QIcon>
#include <QString>

#include <cstdint>
#include <optional>

namespace loomia {

class ArchiveModel;

// What the browser says about the kind of an entry: its icon, its type
// description and its size text.  Types come from the shared MIME database
// by the name's extension only, so "README" stays a plain file.
namespace EntryKind {

// The type's description, or tr("Datei") when the extension names no type.
QString typeLabel(const ArchiveEntry& entry, const ArchiveModel& model);
// The folder icon for a directory, else the icon of the extension's type,
// else the generic file icon.  Icons are shared per type.
QIcon icon(const ArchiveEntry& entry);
// The byte count in the interface language, or "—" for folders and
// entries without a size.
QString sizeText(const ArchiveEntry& entry, const QString& language);
// The first 16 characters of the modification text, or "—".
QString modifiedText(const ArchiveEntry& entry);

} // namespace EntryKind

} // namespace loomia
