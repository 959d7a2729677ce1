#pragma once

#include "ui/binding/ModelBinding.h"

#include "model/Mode.h"

#include <QScrollArea>

#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class CompletionActionsCard;
class DesktopServices;
class DestinationCard;
class DropZone;
class FileList;
class FormatCard;
class LogSection;
class ModeBadge;
class PasswordField;
class QueueCard;

// The scrolling page of a work mode: header, drop zone, file list and the
// mode's further sections, each shown only while its condition holds.  It
// takes exactly the width it is given and never scrolls sideways.
class WorkArea final : public QScrollArea {
    Q_OBJECT
public:
    WorkArea(std::shared_ptr<ArchiveModel> model, DesktopServices& desktop, QWidget* parent = nullptr);

    DropZone* dropZone() const { return dropZone_; }
    FileList* fileList() const { return fileList_; }
    DestinationCard* destinationCard() const { return destinationCard_; }
    FormatCard* formatCard() const { return formatCard_; }
    CompletionActionsCard* completionActionsCard() const { return completionActionsCard_; }
    QueueCard* queueCard() const { return queueCard_; }
    PasswordField* passwordField() const { return passwordField_; }
    LogSection* logSection() const { return logSection_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    // The mode whose page is shown, to notice another one.
    Mode shownMode_ = Mode::pack;
    QLabel* title_;
    QLabel* subtitle_;
    ModeBadge* badge_;
    DropZone* dropZone_;
    FileList* fileList_;
    DestinationCard* destinationCard_;
    FormatCard* formatCard_;
    CompletionActionsCard* completionActionsCard_;
    QueueCard* queueCard_;
    PasswordField* passwordField_;
    LogSection* logSection_;
};

// The German subtitle of a mode, translated where it is shown.
std::string_view subtitle(Mode mode);

} // namespace loomia
