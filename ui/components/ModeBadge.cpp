/*
 * Draws a fixed 52 by 52 orange rounded square with the symbol in white in the centred 24-pixel
 * square inside it. The first badge built installs an accessibility factory; for this class it
 * returns an interface that reports the widget invisible, so screen readers pass over it.
 */
#include "ui/components/ModeBadge.h"

#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace loomia {

namespace {

// Screen readers see the badge as invisible, so they pass over it.
class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* badgeAccessible(const QString& className, QObject* object) {
    // Qt asks the factory with the class's meta-object name, namespace included; for any other
    // class it returns null, so Qt looks elsewhere for an interface.
    if (className == QLatin1String("loomia::ModeBadge") && object && object->isWidgetType()) {
        return new HiddenAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installAccessibleFactory() {
    // A function-local static is initialised once, so the factory is installed a single time
    // however many badges are built.
    static const bool installed = [] {
        QAccessible::installFactory(badgeAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace

ModeBadge::ModeBadge(QString symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
    installAccessibleFactory();
    setFixedSize(52, 52);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ModeBadge::setSymbol(const QString& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        update();
    }
}

void ModeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(0, 0, 52, 52), 14), GlassPalette::badgeOrange());
    // A 14-pixel margin on each side centres the symbol: 14 + 24 + 14 = 52.
    SymbolIcon::paint(painter, symbol_, QRectF(14, 14, 24, 24), Qt::white);
}

} // namespace loomia
