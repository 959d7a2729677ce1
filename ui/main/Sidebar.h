#pragma once

#include "ui/binding/ModelBinding.h"
#include "ui/style/WindowMeasures.h"

#include <QWidget>

#include <array>
#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class SidebarEntry;

// The main window's left pane, 190 wide: brand row, tagline, one entry per
// work mode, the settings and about entries, and the footer.  Choosing an
// entry switches the mode or opens a page; every entry is disabled while a
// job runs.
class Sidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = WindowMeasures::sidebarCornerRadius;

    explicit Sidebar(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    SidebarEntry* modeEntry(int index) const { return modeEntries_[std::size_t(index)]; }
    SidebarEntry* settingsEntry() const { return settingsEntry_; }
    SidebarEntry* infoEntry() const { return infoEntry_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(const ChangedProperties& changed);
    void refreshTexts();
    void refreshSelection();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    QLabel* tagline_;
    QLabel* local_;
    QLabel* version_;
    std::array<SidebarEntry*, 4> modeEntries_{};
    SidebarEntry* settingsEntry_;
    SidebarEntry* infoEntry_;
};

} // namespace loomia
