/*
 * Makes a focused button answer Return and Enter through an event filter parented to the button,
 * so the filter is deleted along with it.
 */
#include "ui/components/ReturnPress.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace loomia {

namespace {

bool isReturn(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Keypad Enter carries the keypad modifier, which is ignored here; any other modifier, such as
    // Shift, means the key is not taken.
    const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
    return others == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

class ReturnPress final : public QObject {
public:
    explicit ReturnPress(QAbstractButton& button) : QObject(&button), button_(button) {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Accepting the shortcut override makes Qt deliver the key to the button as a KeyPress
        // instead of firing a window shortcut.
        if (event->type() == QEvent::ShortcutOverride && isReturn(event)) {
            event->accept();
            return true;
        }
        // On a disabled button the key press is passed on rather than swallowed.
        if (event->type() == QEvent::KeyPress && isReturn(event) && button_.isEnabled()) {
            button_.click();
            return true;
        }
        return false;
    }

private:
    QAbstractButton& button_;
};

} // namespace

void pressWithReturn(QAbstractButton& button) {
    new ReturnPress(button); // owned by the button
}

} // namespace loomia
