/*
 * Marks buttons with a dynamic property and installs, once per process, an accessibility factory
 * that answers each marked button with an interface whose toggle action clicks it. Screen readers
 * then meet a check box whose checked and pressed states mirror the button, and whose toggle goes
 * through the same click path as the mouse and the keyboard.
 */
#include "ui/components/ClickToggle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>

namespace loomia {

namespace {

// The dynamic property that toggleByClick sets and the factory checks before it answers for a
// button.
constexpr const char* marker = "loomiaToggleByClick";

// A checkable button as screen readers meet it: a check box, named by its
// accessible name or its text, whose toggle clicks it.
class ClickToggledButton final : public QAccessibleWidget {
public:
    explicit ClickToggledButton(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::CheckBox) {}

    QString text(QAccessible::Text kind) const override {
        QString shown = QAccessibleWidget::text(kind);
        // Without an accessible name, the button's text stands in, with its mnemonic ampersands
        // removed.
        if (kind == QAccessible::Name && shown.isEmpty()) {
            shown = button()->text();
            shown.remove(QLatin1Char('&'));
        }
        return shown;
    }

    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.checkable = true;
        shown.checked = button()->isChecked();
        shown.pressed = button()->isDown();
        return shown;
    }

    QStringList actionNames() const override {
        QStringList names;
        // A disabled button offers no toggle, and doAction checks again because the button can be
        // disabled after the names were read.
        if (widget()->isEnabled()) {
            names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == toggleAction()) {
            if (widget()->isEnabled()) {
                button()->click();
            }
            return;
        }
        // Every other action falls through to the plain widget's handling.
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* clickToggledButtons(const QString& className, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    // Asked once per class of the object's ancestry: answered for its own.
    if (!button || className != QLatin1String(object->metaObject()->className()) ||
        !button->property(marker).toBool()) {
        return nullptr;
    }
    return new ClickToggledButton(button);
}

} // namespace

void toggleByClick(QAbstractButton& button) {
    // The comma expression runs installFactory only on the first call, since a static is
    // initialized once; later buttons only get the property.
    static const bool installed = (QAccessible::installFactory(clickToggledButtons), true);
    static_cast<void>(installed);
    button.setProperty(marker, true);
}

} // namespace loomia
