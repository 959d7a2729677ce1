/*
 * Builds the scrolling Info page in code. rebuild() makes a fresh page holding an update card, the
 * brand, what is new, the description with one card per entry of features, the credits and two
 * buttons, then hands it to showScrollPage. Each text goes through the model's translation, and
 * the constructor subscribes to model changes so that a new language rebuilds the page and keeps
 * the scroll position. The two buttons only set flags on the model; showing the formats or
 * licences is left to whatever observes those flags.
 */
#include "ui/about/InfoView.h"

#include "model/ArchiveModel.h"
#include "model/OrbVersion.h"
#include "ui/about/OrbUpdateCard.h"
#include "ui/components/BrandIcon.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/layout/ScrollPage.h"
#include "ui/licenses/LicenseCatalog.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QPainter>
#include <QScrollBar>

namespace loomia {

namespace {

using Translate = InfoView::Translate;

// The widest the content column gets; in a wider window, the remaining room goes to the stretch at
// its right.
constexpr int columnWidth = 760;

// title and text are German source strings translated at build time; symbol is the name passed to
// SymbolIcon.
struct Feature {
    const char* title;
    const char* symbol;
    const char* text;
};

// clang-format off
constexpr Feature features[] = {
    {"Packen nach deinen Vorgaben", "archivebox",
     "Füge Dateien und Ordner per Drag & Drop oder über Auswählen hinzu. Wähle Archivformat, Kompression und Zielordner. Je nach Format stehen Passwortschutz und geteilte Archive mit wählbarer Teilgröße zur Verfügung."},
    {"Entpacken mit Überblick", "tray.and.arrow.down",
     "Wähle dein Archiv und den Zielordner. Bei geteilten Archiven beginnst du mit dem ersten Teil. Passwortgeschützte Archive lassen sich mit dem passenden Passwort entpacken. Der Zielordner wird für den nächsten Start gespeichert."},
    {"Vorher hineinschauen und prüfen", "checkmark.shield",
     "Unter Inhalt anzeigen durchsuchst du die Dateiliste und navigierst durch die Ordner im Archiv. Mit Archiv prüfen kontrollierst du die Integrität eines Archivs, bevor du es weiterverwendest."},
    {"Fortschritt und Ergebnis im Blick", "chart.bar",
     "Beim Packen und Entpacken zeigt ein eigenes Fortschrittsfenster den aktuellen Stand. Nach Abschluss lässt sich das Ergebnis im Finder anzeigen oder das App-Fenster wieder öffnen. Auf Wunsch landen die Originale nach erfolgreichem Packen und die Archive nach erfolgreichem Entpacken im Papierkorb."},
    {"Formate und Lizenzen", "doc.text",
     "Die Formatübersicht zeigt die unterstützten Archivtypen. Welche Optionen verfügbar sind, hängt vom gewählten Format ab. Die eingebundenen Archivwerkzeuge und ihre Lizenzhinweise findest du unter Lizenzen."},
};
// clang-format on

// A text that wraps onto as many lines as it needs, with extra line spacing.
QLabel* wrapping(const QString& text, TextStyle style, int lineSpacing = 0, bool secondary = false) {
    QLabel* shown = label(
        text, LabelStyle{.style = style,
                         .color = secondary ? GlassPalette::secondaryText() : GlassPalette::primaryText(),
                         .wrap = true});
    // Extra spacing needs rich text. The line height becomes the font's own spacing plus the extra
    // pixels, for example 16 + 5 = 21 px, and the text is HTML-escaped so that '&' and '<' show
    // literally.
    if (lineSpacing > 0) {
        shown->setTextFormat(Qt::RichText);
        shown->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>")
                           .arg(QFontMetrics(shown->font()).lineSpacing() + lineSpacing)
                           .arg(text.toHtmlEscaped()));
    }
    return shown;
}

// A headline with its symbol in front.
QWidget* symbolTitle(const QString& title, const char* symbol) {
    auto* line = new QWidget;
    auto* layout = row(line, 6);
    auto* icon = new QLabel;
    // Rendered at 32 × 32 and marked with ratio 2, so it takes up 16 × 16 logical pixels.
    QPixmap pixmap = QPixmap::fromImage(
        SymbolIcon::image(QString::fromLatin1(symbol), QSize(32, 32), GlassPalette::primaryText()));
    pixmap.setDevicePixelRatio(2);
    icon->setPixmap(pixmap);
    layout->addWidget(icon);
    layout->addWidget(wrapping(title, TextStyle::headline), 1);
    return line;
}

// A card: a column (spacing 12, padding 24) on a work card filling the width.
QVBoxLayout* card(QVBoxLayout* parent) {
    auto* surface = new WorkCard(nullptr, 22);
    parent->addWidget(surface);
    auto* inside = column(surface, 12, QMargins(24, 24, 24, 24));
    inside->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return inside;
}

// The brand icon, scaled into 128 × 128 and clipped to radius 28.
QLabel* brandImage(qreal devicePixelRatio) {
    const QImage& source = BrandIcon::image();
    // Drawn in device pixels and then marked with that ratio: at ratio 2, a 256 × 256 image with
    // corner radius 56 shows at 128 × 128.
    const int side = qRound(128 * devicePixelRatio);
    QImage clipped(side, side, QImage::Format_ARGB32_Premultiplied);
    clipped.fill(Qt::transparent);
    {
        QPainter painter(&clipped);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setClipPath(continuousRoundedRect(QRectF(0, 0, side, side), 28 * devicePixelRatio));
        // KeepAspectRatio fits a non-square icon inside the square, and the drawing position
        // centres it, leaving transparent bars.
        const QImage scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    }
    QPixmap pixmap = QPixmap::fromImage(clipped);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    auto* shown = new QLabel;
    shown->setPixmap(pixmap);
    shown->setFixedSize(128, 128);
    // An empty accessible name and no focus keep the picture out of keyboard navigation.
    shown->setAccessibleName({});
    shown->setFocusPolicy(Qt::NoFocus);
    return shown;
}

// The brand icon beside the name, the version and the tagline.
void addBrand(QVBoxLayout* stack, const Translate& tr, const QString& version, qreal devicePixelRatio) {
    auto* brand = row(stack, 24);
    // A missing brand image only leaves the icon out; the texts are still shown.
    if (!BrandIcon::image().isNull()) {
        brand->addWidget(brandImage(devicePixelRatio));
    }
    auto* names = loomia::column(brand, 8);
    // As tall as the three texts, centred beside the taller icon.
    brand->setAlignment(names, Qt::AlignVCenter);
    auto* name = label(QStringLiteral("Loomia"), LabelStyle{});
    name->setFont(textFont(36, QFont::Bold));
    names->addWidget(name);
    // The whole "Version x" string, number included, is what gets looked up for translation.
    names->addWidget(
        label(tr("Version " + version.toStdString()), LabelStyle{.color = GlassPalette::secondaryText()}));
    names->addWidget(label(tr("Deine Dateien. Sicher verpackt."), LabelStyle{.style = TextStyle::headline}));
    brand->addStretch();
}

// What is new in this version, and how dragging entries out works.
void addNews(QVBoxLayout* stack, const Translate& tr, const QString& version) {
    auto* news = card(stack);
    news->addWidget(symbolTitle(tr("Neu in Version " + version.toStdString()), "sparkles"));
    news->addWidget(wrapping(
        tr("Packen und Entpacken haben getrennt gespeicherte Abschlussoptionen: Papierkorb, Finder, "
           "Hauptfenster "
           "und App schließen. Mehrere Archive laufen nacheinander; Status und Fehler bleiben in der "
           "Warteschlange sichtbar. Das Fortschrittsfenster zeigt verfügbare Dateidetails und eine "
           "geschätzte "
           "Restzeit. Dateien und Ordner lassen sich aus der Inhaltsansicht direkt in einen Finder-Ordner "
           "ziehen."),
        TextStyle::body));
    news->addWidget(
        wrapping(tr("Beim Herausziehen wird das Archiv zunächst in einem privaten temporären Ordner "
                    "entpackt. Danach wird nur der gewählte Eintrag an den Finder übergeben. "
                    "Temporäre Daten werden anschließend entfernt; das Originalarchiv bleibt "
                    "erhalten."),
                 TextStyle::caption, 0, true));
}

// The description and one card per feature.
void addDescription(QVBoxLayout* stack, const Translate& tr) {
    auto* about = label(tr("Über Loomia"), LabelStyle{.style = TextStyle::title2});
    stack->addWidget(about);
    stack->addWidget(
        wrapping(tr("Loomia ist eine lokale Archiv-App für macOS. Erstelle, entpacke und prüfe "
                    "Archive in zahlreichen Formaten – mit Passwortschutz, geteilten Archiven und "
                    "einem gespeicherten Zielordner."),
                 TextStyle::body, 5));

    for (const Feature& feature : features) {
        auto* inside = card(stack);
        inside->addWidget(symbolTitle(tr(feature.title), feature.symbol));
        inside->addWidget(wrapping(tr(feature.text), TextStyle::body, 4));
    }
}

// The maker, the copyright notice, the version and the note on the tools' own licences.
void addCredits(QVBoxLayout* stack, const Translate& tr, const QString& version) {
    auto* credits = card(stack);
    credits->addWidget(label(tr("Entwickelt von Vantly"), LabelStyle{.style = TextStyle::headline}));
    // The notice is shown untranslated and can be selected for copying.
    auto* notice = label(qs(LicenseCatalog::copyrightNotice), LabelStyle{});
    notice->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    credits->addWidget(notice);
    credits->addWidget(
        wrapping(tr("Version " + version.toStdString()) + QLatin1Char('\n') + tr("Intel & Apple Silicon"),
                 TextStyle::caption, 0, true));

    // Added to the stack below the credits card, not inside it.
    stack->addWidget(wrapping(tr("Diese Angaben beziehen sich auf Loomia. Die eingebundenen Archivwerkzeuge "
                                 "unterliegen ihren eigenen Lizenzen."),
                              TextStyle::caption, 0, true));
}

} // namespace

InfoView::InfoView(std::shared_ptr<ArchiveModel> model, AppUpdates* updates, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), updates_(updates), binding_(model_) {
    // The page reaches the main pane's rounded bottom corner.
    setUpScrollPage(*this, qRound(GlassPalette::windowCornerRadius));
    setAttribute(Qt::WA_TranslucentBackground);
    // Rebuilds only when the language changed; other model changes leave the page as it is.
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.contains(model_->language)) {
            rebuild();
        }
    });
    // Built once here, so the page has content before any language change.
    rebuild();
}

void InfoView::rebuild() {
    const ArchiveModel& model = *model_;
    // Captures the model by reference; the helpers call tr only during this rebuild.
    const Translate tr = [&model](std::string_view german) { return UiText::tr(model, german); };
    const QString version = qs(OrbVersion::current());
    // Screen readers name the page as the sidebar does.
    setAccessibleName(tr("Info"));

    // As tall as its cards at the width it gets: nothing to scroll into
    // below the buttons.
    auto* page = new ScrollPage;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = row(page, 0);
    column_ = new QWidget;
    column_->setMaximumWidth(columnWidth);
    outer->addWidget(column_, 1);
    outer->addStretch(0);
    auto* stack = loomia::column(column_, 24, QMargins(36, 36, 36, 36));
    stack->setAlignment(Qt::AlignTop);

    // Without an updates object, the card is made from the language alone.
    updateCard_ = updates_ ? new OrbUpdateCard(model.language.get(), *updates_)
                           : new OrbUpdateCard(model.language.get());
    stack->addWidget(updateCard_);

    // At ratio 1, or when no ratio is known yet, the icon is still drawn at ratio 2, so it is
    // never drawn below twice its logical size.
    addBrand(stack, tr, version, devicePixelRatioF() > 1 ? devicePixelRatioF() : 2);
    addNews(stack, tr, version);
    addDescription(stack, tr);
    addCredits(stack, tr, version);
    addButtons(stack, tr);
    stack->addSpacing(20);

    // The old scroll value is read before the page is swapped and set again afterwards, so a
    // rebuild for a new language keeps the reader's place.
    const int scrolled = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    showScrollPage(*this, page); // deletes the previous page
    verticalScrollBar()->setValue(scrolled);
}

// The buttons that open the format overview and the licences.
void InfoView::addButtons(QVBoxLayout* stack, const Translate& tr) {
    auto* buttons = row(stack, 12);
    // New buttons are made on each rebuild, and the old ones go with the deleted page, so formats_
    // and licenses_ point at the current page's buttons.
    formats_ = new CompatibleGlassButton(tr("Formate"));
    licenses_ = new CompatibleGlassButton(tr("Lizenzen"));
    buttons->addWidget(formats_);
    buttons->addWidget(licenses_);
    buttons->addStretch();
    // Only sets the model flag; the page itself opens nothing.
    connect(formats_, &QAbstractButton::clicked, this, [this] { model_->showFormats.set(true); });
    connect(licenses_, &QAbstractButton::clicked, this, [this] { model_->showLicenses.set(true); });
}

} // namespace loomia
