/*
 * Builds the settings page as a scroll area holding a header and two cards, and keeps it in step
 * with the ArchiveModel and a LoginSettings. The build methods create every label, switch and
 * button once with empty text. refresh() then sets every text, switch state and visibility from
 * the model and login_. refresh() runs at construction, when the model's language or showMenuBar
 * changes, and on any change reported by the login binding. login_->refresh() re-reads the login
 * state each time the page is shown and each time the application becomes active.
 */
#include "ui/settings/MenuBarSettingsView.h"

#include "model/ArchiveModel.h"
#include "model/LoginSettings.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/GlassSwitch.h"
#include "ui/components/ModeBadge.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/layout/ScrollPage.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace loomia {

namespace {

// Gap between the widgets of the header row and of each switch line.
constexpr int defaultSpacing = 8;

// Names the widget and hands back the same pointer, so a widget can be named inside the expression
// that stores it, as for noTray_ and openLoginItems_.
template <class Widget> Widget* named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A card heading: the symbol and the text in the headline style.
QLabel* cardHeading(QBoxLayout* box, const char* symbol) {
    auto* line = row(box, 6);
    auto* icon = new QLabel;
    QPixmap pixmap = QPixmap::fromImage(
        SymbolIcon::image(QString::fromLatin1(symbol), QSize(16, 16), GlassPalette::primaryText(), 2));
    // At ratio 2, Qt lays the pixmap out at half its pixel size.
    pixmap.setDevicePixelRatio(2);
    icon->setPixmap(pixmap);
    line->addWidget(icon);
    // The text stays empty here and refresh() fills it, so a language change also reaches the
    // heading.
    QLabel* text = label(QString(), LabelStyle{.style = TextStyle::headline});
    line->addWidget(text);
    line->addStretch(1);
    return text;
}

// A line with a text on the left and a switch on the right; the switch is
// named `identifier` and carries the same text for screen readers.
QLabel* switchLine(QBoxLayout* box, GlassSwitch*& toggle, const char* identifier) {
    auto* line = row(box, defaultSpacing);
    QLabel* text = label(QString(), LabelStyle{.style = TextStyle::body});
    toggle = new GlassSwitch;
    toggle->setObjectName(QString::fromLatin1(identifier));
    line->addWidget(text);
    line->addStretch(1);
    line->addWidget(toggle);
    return text;
}

QLabel* wrapped(QBoxLayout* box, TextStyle style) {
    QLabel* text = caption(QString(), nullptr, style);
    box->addWidget(text);
    return text;
}

} // namespace

// The default for login_ reads model_, so model must not be null; model_ is initialised first only
// because the header declares it before login_.
MenuBarSettingsView::MenuBarSettingsView(std::shared_ptr<ArchiveModel> model,
                                         std::shared_ptr<LoginSettings> login,
                                         std::function<bool()> trayAvailable, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)),
      login_(login ? std::move(login) : std::make_shared<LoginSettings>(model_->desktop())),
      trayAvailable_(trayAvailable ? std::move(trayAvailable)
                                   : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      modelBinding_(model_), loginBinding_(login_->observers(), login_) {
    // The page reaches the main pane's rounded bottom corner.
    setUpScrollPage(*this, qRound(GlassPalette::windowCornerRadius));

    // Every label starts empty, so refresh() must run once the page is built.
    auto* page = new ScrollPage;
    auto* stack = column(page, 16, QMargins(20, 20, 20, 20));
    stack->addWidget(buildHeader());
    stack->addWidget(buildMenuBarCard());
    stack->addWidget(buildLoginCard());
    stack->addStretch(1);
    showScrollPage(*this, page);

    // Of the model it shows only these; a running job changes the others
    // hundreds of times a second.
    connect(&modelBinding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        // Example: a change to language alone passes this test, while a change to a job's progress
        // alone does not.
        if (changed.any({&model_->language, &model_->showMenuBar})) {
            refresh();
        }
    });
    // Any change from LoginSettings can affect the switch, the notice and the button, so every
    // change repaints all texts.
    connect(&loginBinding_, &ModelBinding::changed, this, &MenuBarSettingsView::refresh);
    // An approval given elsewhere shows as soon as the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            login_->refresh();
        }
    });
    // Fills the labels that the build methods left empty.
    refresh();
}

// The German text is the key that UiText::tr looks up for the model's current language.
QString MenuBarSettingsView::shown(const char* german) const {
    return UiText::tr(*model_, german);
}

QWidget* MenuBarSettingsView::buildHeader() {
    auto* header = new QWidget;
    auto* line = row(header, defaultSpacing);
    auto* texts = column(line, 6);
    title_ = label(QString(), LabelStyle{.style = TextStyle::title});
    subtitle_ = label(QString(), LabelStyle{.color = GlassPalette::secondaryText(), .wrap = true});
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The texts take the room the badge leaves them.
    line->setStretchFactor(texts, 1);
    // The badge takes no stretch, so the texts column gets all the remaining width.
    line->addWidget(new ModeBadge(QStringLiteral("slider.horizontal.3")), 0, Qt::AlignVCenter);
    return header;
}

QWidget* MenuBarSettingsView::buildMenuBarCard() {
    auto* card = new WorkCard;
    auto* box = column(card, 14, QMargins(16, 16, 16, 16));
    menuBarHeading_ = cardHeading(box, "menubar.rectangle");
    menuBarSwitchText_ = switchLine(box, menuBarSwitch_, "settings.menuBarVisible");
    noTray_ = named(wrapped(box, TextStyle::caption), "settings.noTray");
    menuBarText_ = wrapped(box, TextStyle::callout);
    menuBarCaption_ = wrapped(box, TextStyle::caption);
    // clicked fires only for user actions and not for setChecked, so refresh() can set the switch
    // without writing back to the model.
    connect(menuBarSwitch_, &QAbstractButton::clicked, this,
            [this](bool on) { model_->showMenuBar.set(on); });
    return card;
}

QWidget* MenuBarSettingsView::buildLoginCard() {
    auto* card = new WorkCard;
    auto* box = column(card, 14, QMargins(16, 16, 16, 16));
    loginHeading_ = cardHeading(box, "power");
    loginSwitchText_ = switchLine(box, loginSwitch_, "settings.launchAtLogin");
    loginText_ = wrapped(box, TextStyle::callout);
    loginNotice_ = named(wrapped(box, TextStyle::caption), "settings.loginNotice");
    openLoginItems_ = named(new CompatibleGlassButton(QString(), false), "settings.openLoginItems");
    box->addWidget(openLoginItems_, 0, Qt::AlignLeft);
    // Using clicked instead of toggled keeps refresh()'s setChecked from calling setEnabled again.
    connect(loginSwitch_, &QAbstractButton::clicked, this, &MenuBarSettingsView::launchAtLoginClicked);
    connect(openLoginItems_, &QPushButton::clicked, this, [this] { login_->openSystemSettings(); });
    return card;
}

void MenuBarSettingsView::launchAtLoginClicked(bool wanted) {
    // The registration can fail or wait for approval, so the code reads enabled() back afterwards
    // instead of trusting `wanted`.
    login_->setEnabled(wanted);
    // Starting in the background needs the icon to reach the app; a failed
    // registration leaves the icon as it was, and switching off never
    // touches it.
    if (wanted && login_->enabled()) {
        model_->showMenuBar.set(true);
    }
    // The switch shows what the service reports, not what was clicked.
    loginSwitch_->setChecked(login_->enabled());
}

void MenuBarSettingsView::refresh() {
    title_->setText(shown("Einstellungen"));
    // The scroll area's accessible name follows the translated title.
    setAccessibleName(title_->text());
    subtitle_->setText(shown("Packen und Entpacken direkt aus der Menüleiste öffnen."));

    menuBarHeading_->setText(shown("Menüleiste"));
    menuBarSwitchText_->setText(shown("Menüleisten-Symbol anzeigen"));
    menuBarSwitch_->setAccessibleName(menuBarSwitchText_->text());
    menuBarSwitch_->setChecked(model_->showMenuBar);
    noTray_->setText(
        shown("Diese Arbeitsumgebung bietet keinen Infobereich. Das Symbol kann nicht erscheinen; "
              "Loomia verhält sich, als wäre es ausgeblendet."));
    // The tray is checked again on every refresh, so the text appears or disappears with the
    // desktop's current state.
    noTray_->setVisible(!trayAvailable_());
    menuBarText_->setText(
        shown("Das RAR-Symbol öffnet Packen, Entpacken und Beenden. Wenn das Symbol sichtbar ist, "
              "bleibt Loomia nach dem Schließen des Hauptfensters erreichbar."));
    menuBarCaption_->setText(shown("Ohne Symbol öffnest du Loomia weiterhin aus Programme oder dem Dock. "
                                   "Beenden beendet die App vollständig."));

    loginHeading_->setText(shown("Anmeldestart"));
    loginSwitchText_->setText(shown("Beim Anmelden starten"));
    loginSwitch_->setAccessibleName(loginSwitchText_->text());
    loginSwitch_->setChecked(login_->enabled());
    loginText_->setText(shown("Startet nach der Anmeldung im Hintergrund, ohne das Hauptfenster zu öffnen."));
    // Example: with no pending approval and an empty notice, both the notice and the button stay
    // hidden.
    const bool notice = login_->needsApproval() || !login_->notice().empty();
    if (login_->needsApproval()) {
        loginNotice_->setText(shown("Bitte den Anmeldestart in den Systemeinstellungen erlauben."));
    } else {
        // The notice from LoginSettings goes through the same translation as the fixed texts.
        loginNotice_->setText(UiText::tr(*model_, login_->notice()));
    }
    loginNotice_->setVisible(notice);
    openLoginItems_->setText(shown("Anmeldeobjekte öffnen"));
    openLoginItems_->setVisible(notice);
}

void MenuBarSettingsView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Re-reads the login state each time the page appears, so a change made outside the app shows
    // up.
    login_->refresh();
}

} // namespace loomia
