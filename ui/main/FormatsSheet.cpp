/*
 * Shows a fixed-width sheet listing the formats the app creates and reads, under a title and two
 * headings, followed by three notes. The headings and notes are `QLabel`s collected in `texts_` in
 * the order the constructor adds them. `refreshTexts` fills them by index, so both must keep the
 * same order. Texts are translated through `UiText::tr` and refreshed on language changes. The
 * Finished button clears `showFormats`.
 */
#include "ui/main/FormatsSheet.h"

#include "engine/ArchiveFormat.h"
#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/layout/Layouts.h"
#include "ui/licenses/LicenseCatalog.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

#include <QLabel>

#include <array>

namespace loomia {

namespace {

// The headings and the notes under the lists, as German keys, in the
// sheet's order.
constexpr std::string_view createHeading = "Erstellen";
constexpr std::string_view extractHeading = "Entpacken";
// Each entry becomes one caption, in this order, after the two headings.
constexpr std::array<std::string_view, 3> notes{
    "Passwortschutz und geteilte Archive: RAR, 7Z, ZIP. ZIP nutzt AES-256; zum Öffnen ist ein kompatibles "
    "Archivprogramm erforderlich. EXE-Dateien werden als Archive gelesen. Nicht jede EXE-Datei enthält ein "
    "entpackbares Archiv.",
    "WPRESS: klassische unverschlüsselte Backups. IS3: InstallShield 3. SPK: unverschlüsselte TAR-Pakete. "
    "XIP: "
    "macOS prüft die Signatur. CPT: Entpacken und Prüfen; Inhaltsliste noch nicht verfügbar. Unterstützung "
    "einzelner Varianten hängt vom jeweiligen Format ab.",
    "RAR-Archive erstellt Loomia mit dem Programm „rar“ des Systems, wenn es installiert ist (Debian: Paket "
    "„rar“ "
    "aus non-free); ohne es beginnt Packen mit 7Z. Die Hinweise der Werkzeugautoren stehen unter Lizenzen.",
};

} // namespace

FormatsSheet::FormatsSheet(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : GlassCard(parent, 28, true), model_(std::move(model)), binding_(model_),
      title_(label({}, LabelStyle{.style = TextStyle::title2})),
      creatable_(label({}, LabelStyle{.wrap = true})), readable_(label({}, LabelStyle{.wrap = true})),
      finished_(new CompatibleGlassButton({}, true)) {
    // With the width fixed, wrapped labels can report a height for it (see `sizeHint`).
    setFixedWidth(sheetWidth);
    auto* stack = column(this, 18, QMargins(28, 28, 28, 28));
    stack->addWidget(title_);
    // Each call adds one heading label, so the two calls below become `texts_[0]` and `texts_[1]`.
    const auto heading = [this, stack] {
        QLabel* text = label({}, LabelStyle{.style = TextStyle::headline});
        texts_.append(text);
        stack->addWidget(text);
    };
    heading();
    stack->addWidget(creatable_);
    heading();
    stack->addWidget(readable_);
    // The notes take `texts_[2]` to `texts_[4]`.
    for (std::size_t index = 0; index < notes.size(); ++index) {
        QLabel* note = caption({});
        texts_.append(note);
        stack->addWidget(note);
    }
    auto* buttons = row(stack, 8);
    buttons->addStretch();
    buttons->addWidget(finished_);
    // Only clears the model flag; closing follows from that change.
    connect(finished_, &QAbstractButton::clicked, this, [this] { model_->showFormats.set(false); });

    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        // Only the language alters the texts, so no other change refreshes them.
        if (changed.contains(model_->language)) {
            refreshTexts();
        }
    });
    refreshTexts();
}

QSize FormatsSheet::sizeHint() const {
    // The texts wrap, so the height follows from the fixed width.
    return {sheetWidth, heightForWidth(sheetWidth)};
}

// Raw format names in `allArchiveFormats` order, untranslated. Two formats would give "A · B".
QString FormatsSheet::creatableFormats() {
    QStringList names;
    for (const ArchiveFormat format : allArchiveFormats) {
        names.append(qs(rawValue(format)));
    }
    return names.join(QStringLiteral(" · "));
}

void FormatsSheet::refreshTexts() {
    const ArchiveModel& model = *model_;
    title_->setText(UiText::tr(model, "Loomia · Formate"));
    texts_[0]->setText(UiText::tr(model, createHeading));
    texts_[1]->setText(UiText::tr(model, extractHeading));
    for (std::size_t index = 0; index < notes.size(); ++index) {
        // Offset 2 skips the two headings.
        texts_[int(index) + 2]->setText(UiText::tr(model, notes[index]));
    }
    creatable_->setText(creatableFormats());
    readable_->setText(UiText::tr(model, LicenseCatalog::extractionFormats));
    finished_->setText(UiText::tr(model, "Fertig"));
    // Translations change how many lines the labels wrap to, so the layout must recompute the
    // sheet's height.
    updateGeometry();
}

} // namespace loomia
