/*
 * Builds the interface fonts from the application font's family or the system fixed-pitch font,
 * with the given weight and a pixel size rounded by qRound (12.5 becomes 13).
 */
#include "ui/style/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>

namespace loomia {

QFont textFont(qreal pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

QFont textFont(TextStyle style) {
    switch (style) {
    case TextStyle::title:
        return textFont(26, QFont::Bold);
    case TextStyle::title2:
        return textFont(17, QFont::Bold);
    case TextStyle::headline:
        return textFont(13, QFont::DemiBold);
    case TextStyle::body:
        return textFont(13);
    case TextStyle::callout:
        return textFont(12);
    case TextStyle::caption:
        return textFont(10);
    }
    // Reached only for a value outside the enumerators; it falls back to the body size.
    return textFont(13);
}

QFont monospacedFont(qreal pixels, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    return font;
}

} // namespace loomia
