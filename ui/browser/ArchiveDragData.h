#pragma once

#include "engine/ArchiveEntry.h"

#include <QMimeData>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace loomia {

class XdndDirectSave;

// What one drag out of the browser needs; the values are those of the
// moment the drag began.
struct ArchiveDragSource {
    std::filesystem::path archive;
    ArchiveEntry entry;
    std::filesystem::path resources;
    std::string password;
    // Called on the main thread with the German message when extracting fails.
    std::function<void(const std::string& message)> failure;
    // Called on the main thread when an extraction for the drag begins
    // (true) and when it has ended (false), however it ended.
    std::function<void(bool working)> working;
};

// The dragged entry as a file list (text/uri-list).  Nothing is extracted
// until a drop target asks for the list; then the entry is extracted once,
// on a worker thread while the event loop keeps running, into a folder of
// this run's drag folder, which stays until the application quits, because
// the target copies the file after the drop has ended.
//
// On X11 the drag also offers X Direct Save: a drop target that takes part
// names the place itself, and the entry is extracted straight there.
//
// Qt deletes the drag, and with it this object, when the target ends the
// drop, which a target that stops waiting does while the extraction still
// runs; the browser deletes it when it goes.  Nothing here touches this
// object after waiting unless it still exists.
class ArchiveDragData final : public QMimeData {
    Q_OBJECT
public:
    explicit ArchiveDragData(ArchiveDragSource source);
    // A file-list extraction still running is stopped and its copy removed:
    // with the drag gone nobody will read it.
    ~ArchiveDragData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    const ArchiveDragSource& source() const { return source_; }

    // Offers the entry's name for X Direct Save as soon as the drag runs
    // (call just before QDrag::exec); does nothing off X11.
    void offerDirectSave();
    // The answer to a drop target that wrote uri as the place for the entry:
    // the entry is extracted there (waiting with the event loop running) and
    // the answer is XdndDirectSave::saved; a place elsewhere than on this
    // machine gets useOtherFormat, a malformed one or a failed extraction
    // failed (the failure handler hears of the extraction's failure).  The
    // target named the place, so the extraction goes on there should the
    // drag go meanwhile.
    char saveDirectly(const QByteArray& uri) const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    struct Extraction;
    // Extracts the entry on a worker to destination; a file list's in a
    // drop folder of its own, which goes when the file list is not wanted.
    std::shared_ptr<Extraction> start(std::filesystem::path destination,
                                      std::optional<std::filesystem::path> dropFolder = std::nullopt) const;

    ArchiveDragSource source_;
    mutable std::shared_ptr<Extraction> fileList_;
    std::unique_ptr<XdndDirectSave> directSave_;
};

} // namespace loomia
