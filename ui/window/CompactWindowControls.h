#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

#include <string_view>

namespace loomia {

// One window button of our own title-bar-less windows, drawn as the desktop
// draws its title-bar buttons: the icon theme's symbolic window icon where
// the theme has one, else the running Qt style's title-bar icon, in the
// light foreground of the dark windows, on a faint round ground while the
// pointer is over it.
class WindowControlButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { close, minimise, zoom };
    WindowControlButton(Kind kind, QWidget* parent);

    Kind kind() const { return kind_; }
    QSize sizeHint() const override { return {14, 14}; }
    // The glyph drawn now (zoom shows the restore glyph while the window is
    // maximised).
    QIcon glyph() const;
    // Names the button for screen readers and its tooltip, in the interface
    // language `language` ("en" or German).
    void setLanguage(std::string_view language);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind kind_;
    bool hovered_ = false;
};

// The three window buttons in the compact window's top-left corner, 58 by
// 14: close at x 0 closes the window through its normal close path (so the
// window's owner decides what closing means); minimise at 20 and zoom at 40
// are shown disabled.
class CompactWindowControls final : public QWidget {
    Q_OBJECT
public:
    explicit CompactWindowControls(QWidget* parent = nullptr);

    WindowControlButton* closeButton() const { return close_; }
    WindowControlButton* minimiseButton() const { return minimise_; }
    WindowControlButton* zoomButton() const { return zoom_; }
    void setLanguage(std::string_view language);

private:
    void closePanel();

    WindowControlButton* close_;
    WindowControlButton* minimise_;
    WindowControlButton* zoom_;
};

} // namespace loomia
