#pragma once

#include <QFont>
#include <QIcon>
#include <QPushButton>

namespace loomia {

// A push button in the glass style: prominent ones are filled gold-orange,
// plain ones are translucent glass with a light hairline.  Both are
// capsules; a disabled one is faded.
class CompatibleGlassButton : public QPushButton {
    Q_OBJECT
public:
    // The platform's control sizes: small 22 high, regular 28, large 32.
    enum class ControlSize { small, regular, large };

    // What a button shows, so lists can paint buttons into their rows
    // without a widget each.
    struct Face {
        QString text;
        QFont font;
        QIcon icon;
        QSize iconSize{15, 15};
        ControlSize size = ControlSize::regular;
        bool prominent = false;
        bool enabled = true;
        bool hovered = false;
        bool pressed = false;
        bool focused = false;
    };
    // The title's font at a control size, unless a button is given another.
    static QFont font(ControlSize size);
    static QSize sizeHint(const Face& face);
    static void paint(QPainter& painter, const QRectF& bounds, const Face& face);

    explicit CompatibleGlassButton(const QString& text = {}, bool prominent = false,
                                   QWidget* parent = nullptr);

    void setControlSize(ControlSize size);

    bool prominent() const { return prominent_; }
    void setProminent(bool prominent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Face face() const;

    bool prominent_;
    bool hovered_ = false;
    ControlSize size_ = ControlSize::regular;
};

} // namespace loomia
