// The gallery of the shared visual components.
#include "EnvironmentPreview.h"
#include "ScreenRegistry.h"
#include "model/Mode.h"
#include "ui/components/BrandIcon.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/GlassCard.h"
#include "ui/components/ModeBadge.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/progress/GlassArchiveProgressStyle.h"
#include "ui/style/GlassPalette.h"

#include <QPainter>

namespace loomia::screens {

namespace {

// Returns the English text only when context.language is exactly "en"; any other value, an empty
// one included, gives the German text. Both literals are read as UTF-8, so umlauts such as in
// "Schaltflächen" come through intact.
QString say(const ScreenContext& context, const char* german, const char* english) {
    return context.language == "en" ? QString::fromUtf8(english) : QString::fromUtf8(german);
}

// A card of the gallery with its name inside.
template <class Card> QWidget* sample(Card* card, const QString& name) {
    // Every sample gets the same 200 x 100 size, so the cards in a row differ only in how they
    // draw and not in how much text they hold.
    card->setFixedSize(200, 100);
    auto* box = column(card, 4, QMargins(16, 14, 16, 14));
    box->addWidget(label(name, LabelStyle{.style = TextStyle::headline}));
    box->addWidget(caption(QStringLiteral("Text / secondary")));
    // The stretch takes the spare height, which keeps the two labels together at the top of the
    // card instead of spread over its 100 pixels.
    box->addStretch();
    return card;
}

// Builds a new holder on each call. The gallery needs two copies because a Qt widget has only one
// parent: one copy goes straight onto the page and one goes inside the EnvironmentPreview.
QWidget* cardRow() {
    auto* holder = new QWidget;
    auto* line = row(holder, 16);
    line->addWidget(sample(new GlassCard, QStringLiteral("GlassCard")));
    line->addWidget(sample(new GlassCard(nullptr, 22, false), QStringLiteral("GlassCard, no contour")));
    line->addWidget(sample(new WorkCard, QStringLiteral("WorkCard")));
    line->addWidget(sample(new WorkCard(nullptr, 10), QStringLiteral("WorkCard 10")));
    line->addStretch();
    return holder;
}

// The fraction is passed to setFraction unchanged, so std::nullopt gives the indeterminate sample
// and any number, even one outside 0 to 1, reaches the bar as it is.
QWidget* progressSample(const QString& title, std::optional<double> fraction) {
    auto* holder = new QWidget;
    auto* box = column(holder, 6);
    box->addWidget(caption(title, nullptr, TextStyle::callout));
    auto* bar = new GlassArchiveProgressStyle(GlassPalette::goldOrange());
    bar->setFixedWidth(150);
    bar->setFraction(fraction);
    box->addWidget(bar);
    return holder;
}

class BrandIconView final : public QWidget {
public:
    BrandIconView() { setFixedSize(64, 64); }

protected:
    // When BrandIcon::image() is null, nothing is painted and the 64 x 64 area stays empty.
    // Otherwise the image is scaled into the whole rect, with smooth filtering.
    void paintEvent(QPaintEvent*) override {
        if (!BrandIcon::image().isNull()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(rect(), BrandIcon::image());
        }
    }
};

std::unique_ptr<QWidget> gallery(ScreenContext& context) {
    auto view = std::make_unique<QWidget>();
    view->setFixedWidth(900);
    auto* page = column(view.get(), 14);
    // context.model is dereferenced without a check, so the context must carry a model.
    const ArchiveModel& model = *context.model;

    page->addWidget(label(say(context, "Karten", "Cards"), LabelStyle{.style = TextStyle::title2}));
    page->addWidget(cardRow());
    page->addWidget(
        caption(say(context, "Reduzierte Transparenz", "Reduced transparency"), nullptr, TextStyle::callout));
    page->addWidget(
        new EnvironmentPreview(cardRow(), UiEnvironment{.reduceTransparency = true, .reduceMotion = true}));

    page->addWidget(label(say(context, "Schaltflächen", "Buttons"), LabelStyle{.style = TextStyle::title2}));
    auto* buttons = row(page, 12);
    // The button texts come from the model's translation of German keys rather than from say(), so
    // they follow the model's language.
    const QString start = QString::fromStdString(model.tr("Packen"));
    const QString cancel = QString::fromStdString(model.tr("Abbrechen"));
    // The nested loops give four buttons in this order: start enabled, start disabled, cancel
    // enabled, cancel disabled. The prominent flag picks both the text and the button's style
    // argument.
    for (const bool prominent : {true, false}) {
        for (const bool enabled : {true, false}) {
            auto* button = new CompatibleGlassButton(prominent ? start : cancel, prominent);
            button->setEnabled(enabled);
            buttons->addWidget(button);
        }
    }
    buttons->addStretch();

    page->addWidget(label(say(context, "Fortschritt", "Progress"), LabelStyle{.style = TextStyle::title2}));
    auto* bars = row(page, 16);
    // The values cover both ends of the range, one point inside it, and 1.3 above it.
    // QString::number labels them "0", "0.42", "1" and "1.3".
    for (const double fraction : {0.0, 0.42, 1.0, 1.3}) {
        bars->addWidget(progressSample(QString::number(fraction), fraction));
    }
    bars->addWidget(progressSample(say(context, "unbestimmt", "indeterminate"), std::nullopt));
    bars->addStretch();

    page->addWidget(label(say(context, "Symbole", "Badges"), LabelStyle{.style = TextStyle::title2}));
    auto* badges = row(page, 14);
    for (const Mode mode : allModes) {
        // symbol(mode) is converted through its data() and size(), so the conversion does not
        // depend on a terminating null character.
        badges->addWidget(new ModeBadge(QString::fromUtf8(symbol(mode).data(), symbol(mode).size())));
    }
    badges->addWidget(new ModeBadge(QStringLiteral("slider.horizontal.3")));
    badges->addSpacing(24);
    badges->addWidget(new BrandIconView);
    badges->addStretch();

    // The width is fixed at 900, so adjustSize only fits the height to the four sections.
    view->adjustSize();
    return view;
}

// A namespace-scope object, so it is constructed during static initialization. The build function
// is given the ScreenContext whose model and language the gallery reads.
const ScreenRegistration registration{Screen{
    .name = QStringLiteral("components"),
    .description = QStringLiteral("cards, buttons, progress bars, badges and the brand icon"),
    .build = gallery,
}};

} // namespace

} // namespace loomia::screens
