/*
 * Draws the compact window's own close, minimise and zoom buttons in a fixed 58 by 14 strip. Each
 * button picks its glyph at paint time from the icon theme or the Qt style, tints it into a
 * silhouette in the palette's text colour, and shows a round ground while hovered or pressed.
 * Screen-reader names and tooltips come from each kind's German name, passed through UiText with
 * the chosen language. Only close is wired, and it goes to the top-level window's close.
 */
#include "ui/window/CompactWindowControls.h"

#include "ui/style/GlassPalette.h"
#include "ui/text/UiText.h"

#include <QPainter>
#include <QStyle>

namespace loomia {

namespace {

constexpr int glyphSize = 12;

// The theme icon name, the style's fallback icon and the German name (used as the text key) for
// one kind of button.
struct KindLook {
    const char* themeIcon;
    QStyle::StandardPixmap styleIcon;
    const char* name;
};

KindLook look(WindowControlButton::Kind kind, bool maximised) {
    switch (kind) {
    case WindowControlButton::Kind::close:
        return {"window-close", QStyle::SP_TitleBarCloseButton, "Schließen"};
    case WindowControlButton::Kind::minimise:
        return {"window-minimize", QStyle::SP_TitleBarMinButton, "Minimieren"};
    case WindowControlButton::Kind::zoom:
        return maximised ? KindLook{"window-restore", QStyle::SP_TitleBarNormalButton, "Maximieren"}
                         : KindLook{"window-maximize", QStyle::SP_TitleBarMaxButton, "Maximieren"};
    }
    // Reached only for a value outside the enum, which then gets the close look.
    return {"window-close", QStyle::SP_TitleBarCloseButton, "Schließen"};
}

// `icon` at `size` as a silhouette in `color`.
QPixmap tinted(const QIcon& icon, QSize size, qreal devicePixelRatio, const QColor& color) {
    QPixmap shape = icon.pixmap(size, devicePixelRatio);
    QPainter painter(&shape);
    // SourceIn keeps the icon's alpha and replaces its colours, so any theme's icon becomes a
    // plain shape in `color`.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(), shape.size()), color);
    return shape;
}

} // namespace

WindowControlButton::WindowControlButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setFixedSize(14, 14);
    // No focus, so clicking a button does not take the keyboard focus away from the window's
    // content.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setLanguage("de");
}

QIcon WindowControlButton::glyph() const {
    const KindLook shown = look(kind_, window() && window()->isMaximized());
    const QString name = QString::fromLatin1(shown.themeIcon);
    // The symbolic variant is tried before the plain name; with neither in the theme, the style's
    // title-bar icon is used.
    for (const QString& themed : {name + QStringLiteral("-symbolic"), name}) {
        if (QIcon::hasThemeIcon(themed)) {
            return QIcon::fromTheme(themed);
        }
    }
    return style()->standardIcon(shown.styleIcon, nullptr, this);
}

void WindowControlButton::setLanguage(std::string_view language) {
    // The name is looked up with the unmaximised look, so zoom keeps one name whatever the
    // window's state.
    const QString name = QString::fromStdString(UiText::text(look(kind_, false).name, language));
    setAccessibleName(name);
    setToolTip(name);
}

void WindowControlButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell = rect();
    if (isEnabled() && (hovered_ || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, isDown() ? 0.26f : 0.14f));
        painter.drawEllipse(cell);
    }
    QColor foreground = GlassPalette::primaryText();
    // Disabled buttons fade to 0.3, as minimise and zoom do from construction.
    foreground.setAlphaF(isEnabled() ? 0.85f : 0.3f);
    const QPixmap shown = tinted(glyph(), QSize(glyphSize, glyphSize), devicePixelRatioF(), foreground);
    const QSizeF size = shown.deviceIndependentSize();
    // Centred in device-independent units: a 12 by 12 glyph in the 14 by 14 button sits at 1,1,
    // whatever the screen's pixel ratio.
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), shown);
}

CompactWindowControls::CompactWindowControls(QWidget* parent)
    : QWidget(parent), close_(new WindowControlButton(WindowControlButton::Kind::close, this)),
      minimise_(new WindowControlButton(WindowControlButton::Kind::minimise, this)),
      zoom_(new WindowControlButton(WindowControlButton::Kind::zoom, this)) {
    setFixedSize(58, 14);
    setAttribute(Qt::WA_TranslucentBackground);
    close_->move(0, 0);
    minimise_->move(20, 0);
    zoom_->move(40, 0);
    minimise_->setEnabled(false);
    zoom_->setEnabled(false);
    connect(close_, &QAbstractButton::clicked, this, &CompactWindowControls::closePanel);
}

void CompactWindowControls::setLanguage(std::string_view language) {
    for (WindowControlButton* button : {close_, minimise_, zoom_}) {
        button->setLanguage(language);
    }
}

void CompactWindowControls::closePanel() {
    // When the controls are themselves top-level, window() returns this, and nothing is closed.
    if (QWidget* top = window(); top && top != this) {
        top->close();
    }
}

} // namespace loomia
