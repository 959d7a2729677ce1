/*
 * Builds the main window's content from the sidebar and a glass main column, and keeps the shown
 * page, the mode panel and the three sheets in step with the model. The constructor wires the
 * widgets, connects the binding's change signal to refresh and then runs refresh once for the
 * start state. refresh picks the page from showSettings and showInfo, builds the about view on
 * first use, swaps the work area and the contents panel, and applies language changes. It hands
 * the sheet flags to refreshSheets and error changes to the alert. Dismissing a sheet only writes
 * its flag back to the model; the close itself follows when refreshSheets sees that flag cleared.
 */
#include "ui/main/ContentView.h"

#include "model/ArchiveModel.h"
#include "model/LoginSettings.h"
#include "platform/qt/QtDesktopServices.h"
#include "ui/about/InfoView.h"
#include "ui/components/GlassBackdrop.h"
#include "ui/components/SheetOverlay.h"
#include "ui/layout/Layouts.h"
#include "ui/licenses/LicensesView.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ArchiveContentsPanel.h"
#include "ui/main/ErrorAlert.h"
#include "ui/main/FormatsSheet.h"
#include "ui/main/LanguageSwitch.h"
#include "ui/main/ListingPasswordSheet.h"
#include "ui/main/MenuButton.h"
#include "ui/main/Sidebar.h"
#include "ui/main/WorkArea.h"
#include "ui/settings/MenuBarSettingsView.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/WindowMeasures.h"
#include "ui/style/WindowPanes.h"
#include "ui/text/UiText.h"

#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace loomia {

namespace {

// The main column: the glass backdrop behind everything it holds.
class MainColumn final : public QWidget {
public:
    // lower() keeps the backdrop beneath every other child, so the column's content is drawn over
    // the glass.
    explicit MainColumn(QWidget* parent) : QWidget(parent), backdrop_(new GlassBackdrop(this)) {
        setAttribute(Qt::WA_TranslucentBackground);
        backdrop_->lower();
    }

protected:
    // The backdrop sits in no layout, so each resize sizes it by hand to cover the whole column.
    void resizeEvent(QResizeEvent*) override { backdrop_->setGeometry(rect()); }

private:
    GlassBackdrop* backdrop_;
};

// A page that comes back opens at its top, with its title in view: the page
// itself, or the scroll areas it holds.
void scrollToTop(QWidget& page) {
    // Only direct children are searched, so scroll areas nested deeper keep their position; the
    // page itself is added when it is a scroll area.
    QList<QScrollArea*> scrolled = page.findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly);
    if (auto* itself = qobject_cast<QScrollArea*>(&page)) {
        scrolled << itself;
    }
    for (QScrollArea* area : scrolled) {
        area->verticalScrollBar()->setValue(0);
    }
}

} // namespace

// When no desktop is given, ownDesktop_ holds a Qt one and desktop_ refers to it; this only works
// because ownDesktop_ is declared, and so built, before desktop_ and the pages that take desktop_.
ContentView::ContentView(std::shared_ptr<ArchiveModel> model, DesktopServices* desktop, QWidget* parent)
    : QWidget(parent), model_(std::move(model)),
      ownDesktop_(desktop ? nullptr : std::make_unique<QtDesktopServices>()),
      desktop_(desktop ? *desktop : *ownDesktop_), binding_(model_), sidebar_(new Sidebar(model_)),
      menuButton_(new MenuButton), languageSwitch_(new LanguageSwitch), pages_(new QStackedWidget),
      settingsPage_(new MenuBarSettingsView(model_, std::make_shared<LoginSettings>(desktop_))),
      infoPage_(new QWidget), modePage_(new QWidget), workArea_(new WorkArea(model_, desktop_)),
      contentsPanel_(new ArchiveContentsPanel(model_)), actionBar_(new ActionBar(model_)),
      alert_(new ErrorAlert(model_, this)) {
    setPalette(darkPalette());
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(WindowMeasures::mainMinimumSize);

    auto* panes = row(this, WindowMeasures::paneGap);
    panes->addWidget(sidebar_);
    mainColumn_ = new MainColumn(this);
    // The sidebar keeps its own width and the main column, with stretch 1, takes the rest.
    panes->addWidget(mainColumn_, 1);

    auto* stack = column(mainColumn_, 0);
    auto* top = row(stack, 12, QMargins(20, 28, 20, 6));
    // The leading stretch pushes the menu button and the language switch to the right edge.
    top->addStretch();
    top->addWidget(menuButton_);
    top->addWidget(languageSwitch_);
    // The switch only writes the model; the UI follows when refresh sees the language change.
    connect(languageSwitch_, &LanguageSwitch::chosen, this,
            [this](const QString& language) { model_->language.set(language.toStdString()); });

    // The about page is built the first time it is shown: its update card
    // brings the updater to life, which must not happen before.
    column(infoPage_, 0);
    // Work area and contents panel share the stretch, but refresh shows only one of them; the
    // action bar stays below at its own height.
    auto* modeStack = column(modePage_, 0);
    modeStack->addWidget(workArea_, 1);
    modeStack->addWidget(contentsPanel_, 1);
    modeStack->addWidget(actionBar_);
    // The three pages live in one stacked widget, and refresh picks which one is current.
    for (QWidget* page : {settingsPage_, infoPage_, modePage_}) {
        page->setAttribute(Qt::WA_TranslucentBackground);
        pages_->addWidget(page);
    }
    pages_->setAttribute(Qt::WA_TranslucentBackground);
    stack->addWidget(pages_, 1);

    // Each sheet lies over both panes while the model asks for it.
    sheet_ = new SheetOverlay(this);
    connect(sheet_, &SheetOverlay::dismissed, this, [this] { model_->showLicenses.set(false); });
    formatsSheet_ = new SheetOverlay(this);
    connect(formatsSheet_, &SheetOverlay::dismissed, this, [this] { model_->showFormats.set(false); });
    // A listing asks for a password here; an extraction asks in the progress window.
    passwordSheet_ = new SheetOverlay(this);
    // Dismissing the password sheet ends the entry through the model instead of only clearing a
    // flag.
    connect(passwordSheet_, &SheetOverlay::dismissed, this, [this] { model_->finishPasswordEntry(true); });
    for (SheetOverlay* overlay : {sheet_, formatsSheet_, passwordSheet_}) {
        // The lambda calls paneShape on each use, so the dimmed area follows the view's current
        // size.
        overlay->setShape([this] { return paneShape(); });
    }

    connect(&binding_, &ModelBinding::changed, this, &ContentView::refresh);
    // The first call names the properties that need work at start; page choice and panel
    // visibility are worked out on every call anyway.
    refresh({&model_->language, &model_->error, &model_->showFormats, &model_->showLicenses,
             &model_->passwordRequired});
}

QPainterPath ContentView::paneShape() const {
    return windowPanes(QRectF(rect()));
}

// Qt keeps children() in stacking order with the topmost last, so the overlay with the smallest
// index is the lowest; stacking under it puts the layer beneath all three sheets.
void ContentView::putBehindSheets(QWidget* layer) {
    const QObjectList& layers = children();
    SheetOverlay* lowest = sheet_;
    for (SheetOverlay* overlay : {formatsSheet_, passwordSheet_}) {
        if (layers.indexOf(overlay) < layers.indexOf(lowest)) {
            lowest = overlay;
        }
    }
    layer->stackUnder(lowest);
}

QWidget* ContentView::currentPage() const {
    return pages_->currentWidget();
}

void ContentView::refresh(const ChangedProperties& changed) {
    const ArchiveModel& model = *model_;
    // The settings page wins when both page flags are set.
    QWidget* page = model.showSettings.get() ? settingsPage_ : model.showInfo.get() ? infoPage_ : modePage_;
    // The about view is built only on its first showing and then kept.
    if (page == infoPage_ && !infoView_) {
        infoView_ = new InfoView(model_);
        infoPage_->layout()->addWidget(infoView_);
    }
    // A loaded listing takes the work area's place in list mode; the action
    // bar stays under either.
    const bool listing = model.mode.get() == Mode::list && model.catalogLoaded.get();
    // Still on the mode page with the contents panel visible but the listing gone means the work
    // area is coming back, so it opens at the top too; this must be read before the visibility
    // changes below.
    const bool workAreaReturns = page == modePage_ && !listing && contentsPanel_->isVisibleTo(this);
    // Checked before setCurrentWidget, so the comparison is against the page shown until now.
    if (page != pages_->currentWidget() || workAreaReturns) {
        scrollToTop(*page);
    }
    pages_->setCurrentWidget(page);
    workArea_->setVisible(!listing);
    contentsPanel_->setVisible(listing);
    if (changed.contains(model_->language)) {
        languageSwitch_->setLanguage(qs(model.language.get()));
        menuButton_->setAccessibleName(UiText::tr(model, "Menü"));
        menuButton_->setToolTip(menuButton_->accessibleName());
        // The widget locale follows the interface language, for children that format numbers or
        // dates.
        setLocale(QLocale(qs(model.language.get())));
    }
    refreshSheets(changed);
    // The alert depends on the error, the compact mode and the language, so it is only updated
    // when one of them changes.
    if (changed.any({&model_->error, &model_->compactMode, &model_->language})) {
        alert_->update();
    }
}

// Each sheet reacts only to changes of its own flags; a flag that stays set while its sheet is
// presented does not build a second sheet.
void ContentView::refreshSheets(const ChangedProperties& changed) {
    const ArchiveModel& model = *model_;
    if (changed.contains(model_->showFormats)) {
        if (!model.showFormats.get()) {
            formatsSheet_->close();
        } else if (!formatsSheet_->sheet()) {
            formatsSheet_->present(new FormatsSheet(model_));
        }
    }
    if (changed.any({&model_->passwordRequired, &model_->mode})) {
        // The password sheet closes when no password is wanted or when the mode leaves list mode.
        if (!model.passwordRequired.get() || model.mode.get() != Mode::list) {
            passwordSheet_->close();
        } else if (!passwordSheet_->sheet()) {
            passwordSheet_->present(new ListingPasswordSheet(model_));
        }
    }
    if (changed.contains(model_->showLicenses)) {
        if (!model.showLicenses.get()) {
            sheet_->close();
        } else if (!sheet_->sheet()) {
            auto* licenses = new LicensesView(model_);
            // Finishing inside the licences view clears the flag just as dismissing the overlay
            // does.
            connect(licenses, &LicensesView::finished, this, [this] { model_->showLicenses.set(false); });
            sheet_->present(licenses);
        }
    }
}

} // namespace loomia
