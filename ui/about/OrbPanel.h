#pragma once

#include <QWidget>

class QVBoxLayout;

namespace loomia {

// The update card's frame: a dark continuous rounded rectangle (radius 22)
// with the accent colour stroked inside its edge.  Its content is a column
// (spacing 14, padding 20) at the leading edge.  It draws with its own
// colours only, so the update subsystem needs none of the glass components.
class OrbPanel : public QWidget {
    Q_OBJECT
public:
    explicit OrbPanel(QWidget* parent = nullptr);

    QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_;
};

} // namespace loomia
