#pragma once

#include "engine/ArchiveEntry.h"

#include <QMimeData>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace loomia {

class XdndDirectSave;
class XdndDropEnd;
class XdndDropHold;

// What one drag out of the browser needs; the values are those of the
// moment the drag began.
struct ArchiveDragSource {
    std::filesystem::path archive;
    ArchiveEntry entry;
    std::filesystem::path resources;
    std::string password;
    // Called on the main thread with the German message when the drag
    // cannot deliver: extracting failed, or the target did not take it.
    std::function<void(const std::string& message)> failure;
    // Called on the main thread when work for the drag begins (true) and
    // when it has ended (false), however it ended.
    std::function<void(bool working)> working;
};

// The dragged entry as a file list (text/uri-list), and on X11 also for X
// Direct Save.  The entry is extracted on a worker thread, from the moment
// the drag begins, into a drop folder of its own in this run's drag folder:
// drop targets ask for the file list early and wait only briefly (see
// XdndDropHold), so the copy is made ready before the drop, and on X11 a
// release over another program's target is held until it is.  A target
// given the file list reads the copy after the drop; it stays until that
// target has taken it (DropCopyKeeper) and goes at once when nothing was
// dropped.  An X Direct Save target names its place: the copy is moved
// (or copied) there.
//
// Qt deletes the drag, and with it this object, when the target has ended
// the drop; the browser deletes it when it goes.  Everything that must go on
// after that (the copy, a delivery to a named place) is held apart from this
// object, and nothing touches this object after waiting unless it exists.
class ArchiveDragData final : public QMimeData {
    Q_OBJECT
public:
    explicit ArchiveDragData(ArchiveDragSource source);
    // A copy still being made is stopped and removed; a copy handed out is
    // left to its target (or removed when nothing was dropped).
    ~ArchiveDragData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    const ArchiveDragSource& source() const { return source_; }

    // The drag is about to run (call just before QDrag::exec): extracting
    // begins, and on X11 the name is offered for X Direct Save and the
    // release held while the copy is not there.
    void begin();
    // The drag has ended (QDrag::exec returned): it dropped on a target, or
    // not, in which case nothing will read the copy.
    void ended(bool dropped);

    // The answer to a drop target that wrote uri as the place for the entry:
    // the copy is put there (waiting with the event loop running) and the
    // answer is XdndDirectSave::saved; a place elsewhere than on this
    // machine gets useOtherFormat, a malformed one or a failure failed (the
    // failure handler hears why).  The target named the place, so the
    // delivery goes on there should the drag go meanwhile.
    char saveDirectly(const QByteArray& uri) const;

    // One piece of work on a worker thread for a drag (defined where it is used).
    struct Work;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    struct Copy;
    // The copy, begun on first use.
    std::shared_ptr<Copy> copy() const;
    void copyEnded();
    void dropFinished(std::uint32_t target, bool accepted);
    void report(const std::string& message) const;

    ArchiveDragSource source_;
    mutable std::shared_ptr<Copy> copy_;
    std::unique_ptr<XdndDirectSave> directSave_;
    std::unique_ptr<XdndDropHold> hold_;
    std::unique_ptr<XdndDropEnd> dropEnd_;
    // A target asked for the file list before the copy was there and got
    // nothing; it may have taken that as the answer.
    mutable bool refused_ = false;
    mutable bool reported_ = false;
    mutable bool savedDirectly_ = false;
    bool dropped_ = false;
    std::optional<bool> finished_;
};

} // namespace loomia
