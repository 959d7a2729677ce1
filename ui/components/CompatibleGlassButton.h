#pragma once

#include <QPushButton>

namespace loomia {

// A push button in the glass style: prominent ones are filled gold-orange,
// plain ones are translucent glass with a light hairline.  Both are
// capsules; a disabled one is faded.
class CompatibleGlassButton : public QPushButton {
    Q_OBJECT
public:
    explicit CompatibleGlassButton(const QString& text = {}, bool prominent = false,
                                   QWidget* parent = nullptr);

    bool prominent() const { return prominent_; }
    void setProminent(bool prominent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool prominent_;
    bool hovered_ = false;
};

} // namespace loomia
