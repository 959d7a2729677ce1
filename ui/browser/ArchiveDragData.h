#pragma once

#include "engine/ArchiveEntry.h"

#include <QMimeData>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace loomia {

// What one drag out of the browser needs; the values are those of the
// moment the drag began.
struct ArchiveDragSource {
    std::filesystem::path archive;
    ArchiveEntry entry;
    std::filesystem::path resources;
    std::string password;
    // Called on the main thread with the German message when extracting fails.
    std::function<void(const std::string& message)> failure;
};

// The dragged entry as a file list (text/uri-list).  Nothing is extracted
// until a drop target asks for the list; then the entry is extracted once,
// on a worker thread while the event loop keeps running, into this run's
// drag folder, which stays until the application quits, because the target
// copies the file after the drop has ended.
class ArchiveDragData final : public QMimeData {
    Q_OBJECT
public:
    explicit ArchiveDragData(ArchiveDragSource source);
    ~ArchiveDragData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    const ArchiveDragSource& source() const { return source_; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    struct Extraction;
    std::shared_ptr<Extraction> start() const;

    ArchiveDragSource source_;
    mutable std::shared_ptr<Extraction> extraction_;
};

// This run's folder for entries handed out through file lists, and the
// clean-up the application runs at quit and at start.
namespace ArchiveDragFolders {

// "Loomia-drag-<UUID>" (0700) in the temporary directory, made on first use.
std::filesystem::path holding();
// Removes this run's folder (at quit).
void removeHolding();
// Removes "Loomia-drag-" folders of this user that an earlier run left
// behind (at start, before any drag of this run).
void removeStale();

} // namespace ArchiveDragFolders

} // namespace loomia
