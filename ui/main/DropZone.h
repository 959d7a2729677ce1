#pragma once

#include "ui/binding/ModelBinding.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class CompatibleGlassButton;

// Where files are dropped or chosen: the state symbol, the main line, the
// split-archive hint outside pack mode and the choose button, on a dark
// card that lights up while a file drag hovers over it.
class DropZone final : public QWidget {
    Q_OBJECT
public:
    explicit DropZone(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    bool dropTarget() const { return dropTarget_; }
    QLabel* mainLine() const { return mainLine_; }
    QLabel* hint() const { return hint_; }
    CompatibleGlassButton* chooseButton() const { return choose_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void refresh();
    void setDropTarget(bool on);

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    bool dropTarget_ = false;
    QLabel* icon_;
    QLabel* mainLine_;
    QLabel* hint_;
    CompatibleGlassButton* choose_;
};

} // namespace loomia
