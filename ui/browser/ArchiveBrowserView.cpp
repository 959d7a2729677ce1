/*
 * Browses the listed archive's entries as folders with a search, and starts drag-out extraction.
 * Model changes reach refresh through the binding. Refresh rereads the listing, resets the place
 * for another archive or reapplies texts, then either requeries or only redraws the state. A
 * requery filters the listing by folder_ and search_, inline for small listings and through query_
 * otherwise. showRows installs the result, restores the remembered selection by id and updates the
 * labels. A drag wraps one row, the archive, the resources and the password in ArchiveDragData,
 * whose callbacks report progress and failures back through a QPointer, so they do nothing once
 * the view is gone.
 */
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/text/UiText.h"

#include "model/ArchiveModel.h"
#include "ui/binding/ModelBinding.h"
#include "ui/browser/ArchiveBrowserTable.h"
#include "ui/browser/ArchiveDragData.h"
#include "ui/browser/ArchiveDragFailure.h"
#include "ui/browser/ArchiveRowsModel.h"
#include "ui/browser/ElidedLabel.h"
#include "ui/browser/EntryKind.h"
#include "ui/browser/SymbolGlyph.h"
#include "ui/components/AlertLook.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/ReturnPress.h"
#include "ui/components/Spinner.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"

#include <QDrag>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>

namespace loomia {

namespace {

constexpr int navigationHeight = 24;

// A symbol-only button, 34 by 24, that takes focus from Tab but not from a click.
CompatibleGlassButton* navigationButton(const QString& symbol) {
    auto* button = new CompatibleGlassButton;
    button->setIcon(SymbolIcon::icon(symbol, GlassPalette::primaryText()));
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(34, navigationHeight);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Splits on '/', skips empty pieces, drops the last one and rejoins the rest. So "a/b/c" gives
// "a/b", "a//b/" gives "a", and both "a" and "" give "".
std::string upFrom(const std::string& folder) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The loop runs once past the last slash, so the final piece is kept; start ends at size + 1.
    while (start <= folder.size()) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        if (end > start) {
            pieces.push_back(folder.substr(start, end - start));
        }
        start = end + 1;
    }
    if (!pieces.empty()) {
        pieces.pop_back();
    }
    std::string joined;
    for (const std::string& piece : pieces) {
        joined += (joined.empty() ? "" : "/") + piece;
    }
    return joined;
}

} // namespace

// The widgets are built top to bottom, and the order of the later calls matters. applyTexts writes
// into widgets that already exist, readEntries sets listing_ and fileCount_, and requery then
// reads both for the first rows.
ArchiveBrowserView::ArchiveBrowserView(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(new ModelBinding(model_, this)) {
    // The archive is only read, whatever the modifier keys.  What the target
    // is given is this drag's own extracted copy: it is offered to be moved
    // into place, the one way file managers keep the archive's times (Thunar
    // copies without them) and leave nothing behind; within one file system
    // it arrives at once.
    runDrag = [](QDrag& drag) { return drag.exec(Qt::MoveAction, Qt::MoveAction); };
    // showAlert is a replaceable hook, and the drag failure path calls it through dragData.
    showAlert = [this](const AlertContent& content) { showDefaultAlert(content); };

    auto* card = new WorkCard(this, 18);
    column(this, 0)->addWidget(card);
    QVBoxLayout* stack = column(card, 12, QMargins(16, 16, 16, 16));
    buildHeader(stack);
    buildSearchRow(stack);
    buildNavigation(stack);
    buildContents(stack);
    buildDetail(stack);
    observeModel();
    readEntries();
    applyTexts();
    requery();
}

// Title with its symbol, and the archive's file count.
void ArchiveBrowserView::buildHeader(QVBoxLayout* stack) {
    QHBoxLayout* header = row(stack, 6);
    header->addWidget(
        new SymbolGlyph(QStringLiteral("folder.badge.gearshape"), 16, GlassPalette::primaryText()));
    headerTitle_ = label({}, LabelStyle{.style = TextStyle::headline});
    header->addWidget(headerTitle_);
    header->addStretch();
    // Shown while a dragged entry is being extracted, which may take a while
    // and happens after the drop, away from the pointer.
    working_ = new QWidget;
    QHBoxLayout* working = row(working_, 5);
    working->addWidget(new Spinner(nullptr, 12));
    workingLabel_ =
        label({}, LabelStyle{.style = TextStyle::caption, .color = GlassPalette::secondaryText()});
    working->addWidget(workingLabel_);
    working_->hide();
    header->addWidget(working_);
    header->addSpacing(8);
    count_ = label({}, LabelStyle{.style = TextStyle::caption, .color = GlassPalette::secondaryText()});
    header->addWidget(count_);
}

// The search field with its clear button.
void ArchiveBrowserView::buildSearchRow(QVBoxLayout* stack) {
    auto* searchCard = new WorkCard(nullptr, 10);
    stack->addWidget(searchCard);
    QHBoxLayout* searchRow = row(searchCard, 8, QMargins(9, 9, 9, 9));
    searchRow->addWidget(
        new SymbolGlyph(QStringLiteral("magnifyingglass"), 14, GlassPalette::secondaryText()));
    searchField_ = new QLineEdit;
    searchField_->setFrame(false);
    searchField_->setFont(textFont(TextStyle::body));
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = searchField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, GlassPalette::primaryText());
    fieldPalette.setColor(QPalette::PlaceholderText, GlassPalette::secondaryText());
    searchField_->setPalette(fieldPalette);
    searchRow->addWidget(searchField_, 1);
    clear_ = new QToolButton;
    clear_->setAutoRaise(true);
    pressWithReturn(*clear_);
    clear_->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), GlassPalette::secondaryText()));
    clear_->setIconSize(QSize(14, 14));
    clear_->setFixedSize(18, 18);
    clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    clear_->setCursor(Qt::ArrowCursor);
    clear_->hide();
    searchRow->addWidget(clear_);
    // Typing goes through setSearch, which ignores an unchanged text. The clear button passes an
    // empty text, which also empties the field.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    connect(clear_, &QToolButton::clicked, this, [this] { setSearch({}); });
}

// Up and root buttons and the current folder's title.
void ArchiveBrowserView::buildNavigation(QVBoxLayout* stack) {
    QHBoxLayout* navigation = row(stack, 8);
    up_ = navigationButton(QStringLiteral("chevron.left"));
    root_ = navigationButton(QStringLiteral("archivebox"));
    title_ = new ElidedLabel(textFont(TextStyle::callout), GlassPalette::primaryText());
    navigation->addWidget(up_);
    navigation->addWidget(root_);
    navigation->addWidget(title_, 1);
    connect(up_, &QPushButton::clicked, this, &ArchiveBrowserView::goUp);
    connect(root_, &QPushButton::clicked, this, &ArchiveBrowserView::goToRoot);
}

// The table, or the text of an empty archive or search.
void ArchiveBrowserView::buildContents(QVBoxLayout* stack) {
    contents_ = new QStackedWidget;
    contents_->setMinimumHeight(140);
    contents_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* emptyPage = new QWidget;
    QVBoxLayout* emptyColumn = column(emptyPage, 10);
    emptyColumn->addStretch();
    auto* folderSymbol = new SymbolGlyph(QStringLiteral("folder"), 36, GlassPalette::secondaryText());
    emptyColumn->addWidget(folderSymbol, 0, Qt::AlignHCenter);
    empty_ = label({}, LabelStyle{.style = TextStyle::title2, .wrap = true, .alignment = Qt::AlignCenter});
    emptyColumn->addWidget(empty_);
    emptyColumn->addStretch();
    rowsModel_ = new ArchiveRowsModel(this);
    table_ = new ArchiveBrowserTable(rowsModel_);
    contents_->addWidget(emptyPage);
    contents_->addWidget(table_);
    stack->addWidget(contents_, 1);
    // The row comes from the table, so it is checked against the current rows before its entry is
    // opened.
    connect(table_, &ArchiveBrowserTable::openRequested, this, [this](std::size_t row) {
        if (row < rows().size()) {
            openFolder(rows()[row]);
        }
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchiveBrowserView::tableSelectionChanged);
    // The table reports only the row and the hot spot; the view builds the drag data itself.
    table_->startDrag = [this](std::size_t row, QPoint hotSpot) { dragRow(row, hotSpot); };
}

// The selected entry's path and kind, or the hint while nothing is selected:
// one of the two shows, and the line is as tall as that one at its width.
void ArchiveBrowserView::buildDetail(QVBoxLayout* stack) {
    detailSelected_ = new QWidget;
    QVBoxLayout* selectedColumn = column(detailSelected_, 4);
    detailPath_ = label({}, LabelStyle{.style = TextStyle::caption});
    detailPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detailKind_ = label({}, LabelStyle{.style = TextStyle::caption, .color = GlassPalette::secondaryText()});
    selectedColumn->addWidget(detailPath_);
    selectedColumn->addWidget(detailKind_);
    hint_ = caption({});
    stack->addWidget(hint_);
    stack->addWidget(detailSelected_);
    // The hint is shown at the start; showDetail later swaps the two when a selection exists.
    detailSelected_->hide();
}

void ArchiveBrowserView::observeModel() {
    // listed_ remembers which archive the current place belongs to, so refresh can tell a new
    // archive from a repeated announcement.
    listed_ = model_->listedArchive.get();
    // The listing is announced before it is replaced: that is the moment to
    // stop any worker that is reading it.
    observation_ = model_->observers().observe([this](const PublishedProperty& property) {
        if (&property == &model_->archiveEntries) {
            query_.hold();
        }
    });
    connect(binding_, &ModelBinding::changed, this, &ArchiveBrowserView::refresh);
}

// The observer is removed before query_ is held, so no announcement reaches the view while its
// members are being destroyed.
ArchiveBrowserView::~ArchiveBrowserView() {
    model_->observers().unobserve(observation_);
    query_.hold();
}

const BrowserRows& ArchiveBrowserView::rows() const {
    return rowsModel_->rows();
}

// A new listing is reread, a different archive resets folder, search and selection, and a language
// change reapplies the texts. Only the first two need a new query; otherwise only the state is
// redrawn. An announced archive equal to listed_ keeps the current place.
void ArchiveBrowserView::refresh(const ChangedProperties& changed) {
    bool again = false;
    if (changed.contains(model_->archiveEntries)) {
        readEntries();
        again = true;
    }
    if (changed.contains(model_->listedArchive) && model_->listedArchive.get() != listed_) {
        listed_ = model_->listedArchive.get();
        resetPlace();
        again = true;
    }
    if (changed.contains(model_->language)) {
        applyTexts();
    }
    if (again) {
        requery();
    } else {
        showState();
    }
}

void ArchiveBrowserView::readEntries() {
    // The model's own listing, never copied and not owned: workers read it
    // only while it cannot change or go (see BrowserQuery::hold), so none of them
    // ever holds the model, which must end on the main thread.
    const auto& entries = model_->archiveEntries.get();
    // The aliasing constructor with an empty owner gives a shared pointer to the model's entries
    // that counts no owner, so the Listing can be shared with workers.
    listing_ = std::make_shared<BrowserRows::Listing>(
        std::shared_ptr<const BrowserRows::Entries>(std::shared_ptr<const BrowserRows::Entries>(), &entries));
    // Only files are counted: entries "a/", "a/x" and "b" give 2.
    fileCount_ = static_cast<std::size_t>(std::count_if(
        entries.begin(), entries.end(), [](const ArchiveEntry& entry) { return !entry.isDirectory; }));
}

// Every text comes from its German key. The table's accessible name copies the header title, so
// that title is set first. The closing showState retranslates the count and the empty-page text.
void ArchiveBrowserView::applyTexts() {
    const auto tr = [this](const char* german) { return UiText::tr(*model_, german); };
    headerTitle_->setText(tr("Archivinhalt"));
    workingLabel_->setText(tr("Entpacken läuft …"));
    searchField_->setPlaceholderText(tr("Im Archiv suchen …"));
    up_->setToolTip(tr("Eine Ebene zurück"));
    root_->setToolTip(tr("Archivwurzel"));
    // Screen readers: the field by its purpose, the symbol buttons by their help texts.
    searchField_->setAccessibleName(searchField_->placeholderText());
    up_->setAccessibleName(up_->toolTip());
    root_->setAccessibleName(root_->toolTip());
    clear_->setAccessibleName(tr("Entfernen"));
    table_->setAccessibleName(headerTitle_->text());
    hint_->setText(
        tr("Ordner per Doppelklick oder über den Pfeil öffnen. Dateien oder Ordner auf den Desktop "
           "oder in einen Finder-Ordner ziehen, um sie zu entpacken."));
    rowsModel_->setTexts({tr("Name"), tr("Größe"), tr("Geändert")},
                         QString::fromStdString(model_->language.get()));
    table_->setHelpTexts(tr("In einen Finder-Ordner ziehen, um diesen Eintrag zu entpacken."),
                         tr("Ordner öffnen"));
    showState();
}

// Clears the place without querying; callers requery. The field is emptied under a blocker, so
// textChanged does not reach setSearch and start a query mid-reset.
void ArchiveBrowserView::resetPlace() {
    folder_.clear();
    search_.clear();
    selection_.reset();
    const QSignalBlocker blocker(searchField_);
    searchField_->clear();
}

// Files are ignored. Opening a folder ends any search and selection, so the folder's own rows
// show.
void ArchiveBrowserView::openFolder(const ArchiveEntry& entry) {
    if (!entry.isDirectory) {
        return;
    }
    folder_ = entry.path;
    search_.clear();
    selection_.reset();
    {
        const QSignalBlocker blocker(searchField_);
        searchField_->clear();
    }
    requery();
}

void ArchiveBrowserView::goUp() {
    folder_ = upFrom(folder_);
    selection_.reset();
    requery();
}

void ArchiveBrowserView::goToRoot() {
    resetPlace();
    requery();
}

// The field is updated only when it differs, which happens when clear passes an empty text, and it
// is blocked to avoid re-entering. An unchanged search returns without a query.
void ArchiveBrowserView::setSearch(const QString& text) {
    const std::string search = text.toStdString();
    if (searchField_->text() != text) {
        const QSignalBlocker blocker(searchField_);
        searchField_->setText(text);
    }
    if (search == search_) {
        return;
    }
    search_ = search;
    requery();
}

// query_.drop() is called before anything else. Listings up to immediateRows are filtered inline.
// Larger ones go to query_ with pending_ set, so showState keeps the table page rather than the
// empty page while rows are awaited.
void ArchiveBrowserView::requery() {
    query_.drop();
    showState(); // title, buttons and clear button follow at once
    if (listing_->entries().size() <= immediateRows) {
        pending_ = false;
        showRows(*BrowserRows::query(*listing_, folder_, search_));
        return;
    }
    pending_ = true;
    query_.ask(listing_, folder_, search_, [this](BrowserRows rows) {
        pending_ = false;
        showRows(std::move(rows));
    });
}

// Both the blocker and showingRows_ keep tableSelectionChanged from clearing selection_ while the
// rows are replaced. The remembered id then reselects the same entry if it is still among the
// rows.
void ArchiveBrowserView::showRows(BrowserRows rows) {
    showingRows_ = true;
    {
        const QSignalBlocker blocker(table_->selectionModel());
        rowsModel_->setRows(std::move(rows));
        if (selection_) {
            if (const std::optional<std::size_t> row = rowsModel_->rows().find(*selection_)) {
                table_->selectRow(static_cast<int>(*row));
            }
        }
    }
    table_->viewport()->update();
    showingRows_ = false;
    showState();
    Q_EMIT rowsChanged();
}

// Up is enabled only inside a folder and with no search. The empty page shows only when no rows
// are present and none are pending, and its text tells an empty archive from a search without
// matches.
void ArchiveBrowserView::showState() {
    count_->setText(UiText::tr(*model_, "%1 Dateien").arg(fileCount_));
    clear_->setVisible(!search_.empty());
    up_->setEnabled(!folder_.empty() && search_.empty());
    title_->setText(titleText());

    const bool none = rows().empty() && !pending_;
    if (none) {
        empty_->setText(UiText::tr(*model_, listing_->entries().empty() ? "Dieses Archiv ist leer."
                                                                        : "Keine passenden Einträge."));
    }
    contents_->setCurrentIndex(none ? 0 : 1);
    showDetail();
}

// The title prefers the search, then the current folder's name, then the archive's file name, and
// is otherwise empty.
QString ArchiveBrowserView::titleText() const {
    if (!search_.empty()) {
        return UiText::tr(*model_, "Suchergebnisse");
    }
    if (!folder_.empty()) {
        return shownName(folder_);
    }
    const std::optional<std::filesystem::path>& listed = model_->listedArchive.get();
    return listed ? shownPath(listed->filename()) : QString();
}

QString ArchiveBrowserView::countText() const {
    return count_->text();
}

// Empty unless the empty page is the one shown.
QString ArchiveBrowserView::emptyText() const {
    return contents_->currentIndex() == 0 ? empty_->text() : QString();
}

// The selection is kept as an id. An entry whose id is absent from the current rows gives no
// entry, so the detail falls back to the hint.
std::optional<ArchiveEntry> ArchiveBrowserView::selected() const {
    if (!selection_) {
        return std::nullopt;
    }
    const std::optional<std::size_t> row = rows().find(*selection_);
    return row ? std::optional<ArchiveEntry>(rows()[*row]) : std::nullopt;
}

// The id is remembered even when its row is not shown now, so a later showRows selects it. The
// blocker keeps tableSelectionChanged from overwriting the id.
void ArchiveBrowserView::select(const std::string& id) {
    selection_ = id;
    const QSignalBlocker blocker(table_->selectionModel());
    if (const std::optional<std::size_t> row = rows().find(id)) {
        table_->selectRow(static_cast<int>(*row));
    } else {
        table_->clearSelection();
    }
    showDetail();
}

void ArchiveBrowserView::tableSelectionChanged() {
    if (showingRows_) {
        return;
    }
    const QModelIndexList chosen = table_->selectionModel()->selectedRows();
    if (chosen.isEmpty()) {
        selection_.reset();
    } else {
        // The row comes from the selection model of the rows just set, so it indexes the current
        // rows.
        selection_ = rows()[static_cast<std::size_t>(chosen.front().row())].id;
    }
    showDetail();
}

// Exactly one of the hint and the detail shows. A folder reads as the translated folder word, and
// a file as its type and size joined by a dot.
void ArchiveBrowserView::showDetail() {
    const std::optional<ArchiveEntry> entry = selected();
    if (!entry) {
        detailSelected_->hide();
        hint_->show();
        return;
    }
    detailPath_->setText(shownName(entry->path));
    detailKind_->setText(
        entry->isDirectory ? UiText::tr(*model_, "Ordner")
                           : EntryKind::typeLabel(*entry, *model_) + QStringLiteral(" · ") +
                                 EntryKind::sizeText(*entry, QString::fromStdString(model_->language.get())));
    hint_->hide();
    detailSelected_->show();
}

QString ArchiveBrowserView::detailPath() const {
    return detailSelected_->isHidden() ? QString() : detailPath_->text();
}

QString ArchiveBrowserView::detailKind() const {
    return detailSelected_->isHidden() ? QString() : detailKind_->text();
}

QString ArchiveBrowserView::hintText() const {
    return hint_->isHidden() ? QString() : hint_->text();
}

// isVisibleTo(this) makes the answer independent of whether the window itself is shown.
QString ArchiveBrowserView::workingText() const {
    return working_->isVisibleTo(this) ? workingLabel_->text() : QString();
}

// Counts overlapping extractions, floored at zero so an unmatched end cannot go negative. Two
// starts and one end leave 1, and the indicator stays visible.
void ArchiveBrowserView::dragWorking(bool started) {
    dragsWorking_ = std::max(0, dragsWorking_ + (started ? 1 : -1));
    working_->setVisible(dragsWorking_ > 0);
}

// Gives null when the row is out of range, no archive is listed or no resource path exists. The
// callbacks hold only a QPointer, so after the view is gone they do nothing. The failure callback
// returns whether an alert was shown.
std::unique_ptr<ArchiveDragData> ArchiveBrowserView::dragData(std::size_t row) {
    const std::optional<std::filesystem::path>& archive = model_->listedArchive.get();
    const std::optional<std::filesystem::path>& resources = model_->resourceURLForDrag();
    if (row >= rows().size() || !archive || !resources) {
        return nullptr;
    }
    QPointer<ArchiveBrowserView> view(this);
    return std::make_unique<ArchiveDragData>(ArchiveDragSource{
        .archive = *archive,
        .entry = rows()[row],
        .resources = *resources,
        .password = model_->passwordForDrag(),
        .failure = dragFailureHandler(model_,
                                      [view](const AlertContent& content) {
                                          if (!view || !view->showAlert) {
                                              return false;
                                          }
                                          view->showAlert(content);
                                          return true;
                                      }),
        .working =
            [view](bool working) {
                if (view) {
                    view->dragWorking(working);
                }
            },
    });
}

// Builds the data, begins it, hands it to the drag and runs the drag. Then, if the data still
// exists, it tells the data whether the drop was accepted, meaning any action other than
// IgnoreAction.
void ArchiveBrowserView::dragRow(std::size_t row, QPoint hotSpot) {
    std::unique_ptr<ArchiveDragData> mimeData = dragData(row);
    if (!mimeData) {
        return;
    }
    const QIcon icon = EntryKind::icon(rows()[row]);
    // Qt deletes a drag once the platform is done with it, which on X11 is
    // after exec() has returned, when the target fetches the file list.  The
    // parent only collects drags that never ran.
    auto* drag = new QDrag(table_);
    drag->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    drag->setHotSpot(hotSpot);
    mimeData->begin();
    const QPointer<ArchiveDragData> dragged(mimeData.get());
    drag->setMimeData(mimeData.release()); // the drag owns it from here
    const Qt::DropAction action = runDrag ? runDrag(*drag) : Qt::IgnoreAction;
    if (dragged) {
        dragged->ended(action != Qt::IgnoreAction);
    }
}

// Only one alert is shown at a time. The box is window-modal and deletes itself on close, and its
// destruction clears openAlert_. The message serves as both title and text, and open() returns at
// once.
void ArchiveBrowserView::showDefaultAlert(const AlertContent& content) {
    if (openAlert_ != nullptr) {
        return; // one alert at a time
    }
    auto* box = new QMessageBox(QMessageBox::Warning, shownLines(content.message),
                                shownLines(content.message), QMessageBox::Ok, window());
    box->setInformativeText(shownLines(content.informative));
    giveAlertLook(*box);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    openAlert_ = box;
    connect(box, &QObject::destroyed, this, [this] { openAlert_ = nullptr; });
    box->open();
}

} // namespace loomia
