/*
 * Builds a row with 6 pixels of spacing between a 15-pixel symbol glyph in the primary text colour
 * and a headline label that takes the remaining width; setText and text pass straight through to
 * that label.
 */
#include "ui/components/SymbolHeadline.h"

#include "ui/browser/SymbolGlyph.h"
#include "ui/layout/Layouts.h"
#include "ui/style/GlassPalette.h"

namespace loomia {

SymbolHeadline::SymbolHeadline(const QString& symbol, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(label({}, LabelStyle{.style = TextStyle::headline})) {
    auto* line = row(this, 6);
    line->addWidget(new SymbolGlyph(symbol, 15, GlassPalette::primaryText()));
    line->addWidget(text_, 1);
}

void SymbolHeadline::setText(const QString& text) {
    text_->setText(text);
}

QString SymbolHeadline::text() const {
    return text_->text();
}

} // namespace loomia
