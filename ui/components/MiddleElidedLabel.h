#pragma once

#include <QLabel>
#include <QStringList>

namespace loomia {

// A text that shortens itself in the middle ("Anfang…Ende") to the width it
// is given, with the whole text as its tooltip.  It never asks for more
// width than its neighbours leave it.  By default it is one line; with a
// larger line limit it wraps (at word boundaries where it can, anywhere
// else, as paths need) and shortens only what does not fit in that many
// lines.  Prose (a status) may be shortened at its end instead.
class MiddleElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    void setMaximumLines(int lines);
    // Qt::ElideMiddle (the default) or Qt::ElideRight.
    void setElideMode(Qt::TextElideMode mode);

    // The lines `text` takes at `width` in this label's font.
    QStringList wrapped(const QString& text, int width) const;
    // What the label shows at `width`: the lines of the full text, or of the
    // longest middle-shortened form that fits in the line limit.
    QStringList fitted(int width) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    // The shortened form keeping `kept` characters of the full text.
    QString shortened(qsizetype kept) const;

    QString full_;
    int maximumLines_ = 1;
    Qt::TextElideMode mode_ = Qt::ElideMiddle;
};

} // namespace loomia
