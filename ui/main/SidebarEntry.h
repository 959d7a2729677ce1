#pragma once

#include <QAbstractButton>

namespace loomia {

// One entry of the sidebar: a symbol and a text on a small dark card that
// fills the sidebar's width, lit gold while selected.
class SidebarEntry final : public QAbstractButton {
    Q_OBJECT
public:
    SidebarEntry(QString symbol, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const { return selected_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool selected_ = false;
};

} // namespace loomia
