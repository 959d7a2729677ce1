#pragma once

#include "ui/binding/ModelBinding.h"

#include <QWidget>

#include <memory>

namespace loomia {

class ArchiveBrowserView;
class ArchiveModel;
class CompatibleGlassButton;
class MiddleElidedLabel;

// List mode's page once a listing is loaded: a header naming the archive,
// with saving the log, choosing another archive and closing the listing
// (also by Escape), over the contents browser.
class ArchiveContentsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveContentsPanel(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    // What the close button and Escape do: the inputs, the queue, the result
    // and the error go, and the status reads ready again.  The model clears
    // the listing itself once the inputs change.
    void closeListing();

    MiddleElidedLabel* archiveName() const { return name_; }
    CompatibleGlassButton* saveLogButton() const { return saveLog_; }
    CompatibleGlassButton* otherArchiveButton() const { return other_; }
    CompatibleGlassButton* closeButton() const { return close_; }
    ArchiveBrowserView* browser() const { return browser_; }

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    MiddleElidedLabel* name_;
    CompatibleGlassButton* saveLog_;
    CompatibleGlassButton* other_;
    CompatibleGlassButton* close_;
    ArchiveBrowserView* browser_;
};

} // namespace loomia
