#pragma once

#include <QLineEdit>

namespace loomia {

// A one-line text field in the rounded-border style: a faint fill with a
// light hairline in a small rounded rectangle, gold-orange while it has the
// focus, faded when disabled.  Its title names it for screen readers; the
// placeholder shows while it is empty.
class RoundedTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit RoundedTextField(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Shows `text` unless the field already holds it, so a value that comes
    // back from the model while the user types leaves the cursor alone.
    void showText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loomia
