/*
 * Builds the box layouts and labels that views are assembled from. Each helper creates a Qt
 * object, applies spacing, margins or text style in one place, and returns it for the caller to
 * fill. A layout made for a widget is installed on that widget by its constructor, while a nested
 * one is attached to its parent layout. Labels always take plain text, and wrapping ones are sized
 * height-for-width.
 */
#include "ui/layout/Layouts.h"

#include "ui/style/GlassPalette.h"

namespace loomia {

namespace {

// Shared by all four layout helpers; it returns the same box so each helper can create, configure
// and return in one expression.
template <class Box> Box* configured(Box* box, int spacing, QMargins margins) {
    box->setSpacing(spacing);
    box->setContentsMargins(margins);
    return box;
}

} // namespace

QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins) {
    return configured(new QVBoxLayout(owner), spacing, margins);
}

QHBoxLayout* row(QWidget* owner, int spacing, QMargins margins) {
    return configured(new QHBoxLayout(owner), spacing, margins);
}

QVBoxLayout* column(QBoxLayout* parent, int spacing, QMargins margins) {
    auto* box = configured(new QVBoxLayout, spacing, margins);
    parent->addLayout(box);
    return box;
}

QHBoxLayout* row(QBoxLayout* parent, int spacing, QMargins margins) {
    auto* box = configured(new QHBoxLayout, spacing, margins);
    parent->addLayout(box);
    return box;
}

QLabel* label(const QString& text, const LabelStyle& style, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(textFont(style.style));
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, style.color);
    result->setPalette(palette);
    result->setWordWrap(style.wrap);
    result->setAlignment(style.alignment);
    // Plain text makes angle brackets and ampersands in a string show literally instead of being
    // read as rich text.
    result->setTextFormat(Qt::PlainText);
    if (style.wrap) {
        // A new policy replaces the height-for-width flag that word wrap set;
        // without it layouts give the text its size hint's height, which is
        // too short at a narrower width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        result->setSizePolicy(policy);
    }
    return result;
}

QLabel* caption(const QString& text, QWidget* parent, TextStyle style) {
    return label(text, LabelStyle{.style = style, .color = GlassPalette::secondaryText(), .wrap = true},
                 parent);
}

} // namespace loomia
