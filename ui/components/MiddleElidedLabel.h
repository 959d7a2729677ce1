#pragma once

#include <QLabel>

namespace loomia {

// A one-line text that shortens itself in the middle ("Anfang…Ende") to the
// width it is given, with the whole text as its tooltip.  It never asks for
// more width than its neighbours leave it.
class MiddleElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};

} // namespace loomia
