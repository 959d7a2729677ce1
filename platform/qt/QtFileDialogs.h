#pragma once

#include "platform/FileDialogs.h"

class QWidget;

namespace loomia {

// QFileDialog panels.  Choosing files and folders together needs Qt's own
// (non-native) dialog.
class QtFileDialogs : public FileDialogs {
public:
    // `parent` gives the window the panels belong to; may be null.
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<std::vector<std::filesystem::path>> open(const OpenPanelOptions& options) override;
    std::optional<std::filesystem::path> save(const SavePanelOptions& options) override;

private:
    QWidget* parent_;
};

} // namespace loomia
