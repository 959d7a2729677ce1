#pragma once

#include "engine/ArchiveEntry.h"
#include "platform/AlertPresenter.h"
#include "ui/browser/BrowserQuery.h"
#include "ui/browser/BrowserRows.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDrag;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QToolButton;

namespace loomia {

class ArchiveBrowserTable;
class ArchiveDragData;
class ArchiveModel;
class ArchiveRowsModel;
class ChangedProperties;
class CompatibleGlassButton;
class ElidedLabel;
class ModelBinding;

// The contents of the last listed archive: one folder level at a time or
// the flat results of a search, a line about the selected entry, and
// entries that extract themselves when dragged out.
class ArchiveBrowserView final : public QWidget {
    Q_OBJECT
public:
    // Listings up to this many entries are answered at once; bigger ones on
    // a worker thread, the newest question winning.
    static constexpr std::size_t immediateRows = 20000;

    explicit ArchiveBrowserView(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);
    ~ArchiveBrowserView() override;

    // Enters a directory entry (leaving search mode); anything else changes nothing.
    void openFolder(const ArchiveEntry& entry);
    // What the up and root buttons and the search field do.
    void goUp();
    void goToRoot();
    void setSearch(const QString& text);

    const std::string& folder() const { return folder_; }
    const std::string& search() const { return search_; }
    const std::optional<std::string>& selection() const { return selection_; }
    // The selected row, when the selection is among the rows shown.
    std::optional<ArchiveEntry> selected() const;
    void select(const std::string& id);
    // True while a question is being answered on a worker thread.
    bool rowsPending() const { return pending_; }

    ArchiveBrowserTable* table() const { return table_; }
    const BrowserRows& rows() const;
    QString titleText() const;
    QString countText() const;
    QString emptyText() const;  // empty while the table shows
    QString detailPath() const; // empty while the hint shows
    QString detailKind() const;
    QString hintText() const; // empty while an entry is described
    // The note that a dragged entry is being extracted; empty when none is.
    QString workingText() const;
    CompatibleGlassButton* upButton() const { return up_; }
    CompatibleGlassButton* rootButton() const { return root_; }
    QToolButton* clearButton() const { return clear_; }
    QLineEdit* searchField() const { return searchField_; }

    // Runs the platform drag and says what the drop did (IgnoreAction: no
    // drop); tests replace it.
    std::function<Qt::DropAction(QDrag& drag)> runDrag;
    // Shows the alert of a failed drag-out; by default a window-modal message box.
    std::function<void(const AlertContent& content)> showAlert;
    // The data a drag of this row would carry, or null when nothing can be
    // extracted (no listed archive or no tools).
    std::unique_ptr<ArchiveDragData> dragData(std::size_t row);

Q_SIGNALS:
    // The rows shown changed (after a folder, a search or the listing changed).
    void rowsChanged();

private:
    void buildHeader(QVBoxLayout* stack);
    void buildSearchRow(QVBoxLayout* stack);
    void buildNavigation(QVBoxLayout* stack);
    void buildContents(QVBoxLayout* stack);
    void buildDetail(QVBoxLayout* stack);
    // Follows the model's listing and properties.
    void observeModel();
    void refresh(const ChangedProperties& changed);
    void readEntries();
    void applyTexts();
    void resetPlace();
    void requery();
    void showRows(BrowserRows rows);
    void showState();
    void showDetail();
    void tableSelectionChanged();
    void dragRow(std::size_t row, QPoint hotSpot);
    void showDefaultAlert(const AlertContent& content);
    // Shows the note while any drag's extraction runs.
    void dragWorking(bool started);

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding* binding_;
    std::shared_ptr<BrowserRows::Listing> listing_;
    std::size_t fileCount_ = 0;
    std::optional<std::filesystem::path> listed_;

    std::string folder_;
    std::string search_;
    std::optional<std::string> selection_;

    BrowserQuery query_;
    std::size_t observation_ = 0;
    bool pending_ = false;
    bool showingRows_ = false;

    QLabel* headerTitle_;
    QLabel* count_;
    QWidget* working_;
    QLabel* workingLabel_;
    int dragsWorking_ = 0;
    QLineEdit* searchField_;
    QToolButton* clear_;
    CompatibleGlassButton* up_;
    CompatibleGlassButton* root_;
    ElidedLabel* title_;
    QStackedWidget* contents_;
    QLabel* empty_;
    ArchiveRowsModel* rowsModel_;
    ArchiveBrowserTable* table_;
    QWidget* detailSelected_;
    QLabel* detailPath_;
    QLabel* detailKind_;
    QLabel* hint_;
    QWidget* openAlert_ = nullptr;
};

} // namespace loomia
