/*
 * Builds the QPalette for the whole dark interface from GlassPalette's colours and two fixed
 * greys: base for input fields and button for controls. The Active and Inactive groups get the
 * same colours, so a window looks the same with or without focus. The bevel roles come from the
 * button grey in every group. The Disabled group has its own dimmed text and highlight.
 */
#include "ui/style/DarkPalette.h"

#include "ui/style/GlassPalette.h"

namespace loomia {

QPalette darkPalette() {
    const QColor text = GlassPalette::primaryText();
    const QColor secondary = GlassPalette::secondaryText();
    const QColor base(0x1e, 0x1f, 0x22);
    const QColor button(0x3a, 0x3b, 0x3e);

    QPalette palette;
    // Disabled is left out here because it gets its own colours after both loops.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, GlassPalette::windowBackground());
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, base.lighter(115));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, text);
        palette.setColor(group, QPalette::Highlight, GlassPalette::goldOrange());
        palette.setColor(group, QPalette::HighlightedText, QColor(0x16, 0x16, 0x16));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0x2a, 0x2a, 0x2c));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Link, GlassPalette::goldOrange());
    }
    // The shades are derived from the button grey, so bevels stay in proportion to it, including
    // for disabled controls.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Light, button.lighter(150));
        palette.setColor(group, QPalette::Midlight, button.lighter(125));
        palette.setColor(group, QPalette::Mid, button.darker(125));
        palette.setColor(group, QPalette::Dark, button.darker(150));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    // The style etches disabled menu texts with this colour one point below
    // the text: left at Qt's white it drew a bright copy under every
    // disabled item, so they looked enabled.  On a dark ground no etch.
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    // White at 30% opacity, so disabled text fades into whatever surface lies behind it.
    const QColor disabled = QColor::fromRgbF(1, 1, 1, 0.3f);
    palette.setColor(QPalette::Disabled, QPalette::Window, GlassPalette::windowBackground());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    // Disabled buttons are one step darker than enabled ones; the disabled highlight is the accent
    // at a darker shade.
    palette.setColor(QPalette::Disabled, QPalette::Button, button.darker(120));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, GlassPalette::goldOrange().darker(150));
    return palette;
}

} // namespace loomia
