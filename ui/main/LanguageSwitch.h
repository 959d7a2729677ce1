#pragma once

#include <QWidget>

class QAbstractButton;

namespace loomia {

// The segmented DE / EN switch, 114 wide.  It is never disabled, not even
// while a job runs.
class LanguageSwitch final : public QWidget {
    Q_OBJECT
public:
    explicit LanguageSwitch(QWidget* parent = nullptr);

    void setLanguage(const QString& language);
    QString language() const { return language_; }
    QAbstractButton* segment(int index) const;

Q_SIGNALS:
    void chosen(const QString& language);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString language_;
};

} // namespace loomia
