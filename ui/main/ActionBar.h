#pragma once

#include "ui/binding/ModelBinding.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace loomia {

class ArchiveModel;
class CompatibleGlassButton;
class MiddleElidedLabel;
class Spinner;

// The bar under every work mode's page: the status with its symbol, the
// reveal button, and either the primary button or, while a job runs, the
// spinner and the cancel button.
class ActionBar final : public QWidget {
    Q_OBJECT
public:
    explicit ActionBar(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    MiddleElidedLabel* status() const { return status_; }
    // The symbol before the status: an hourglass while busy, a dot otherwise.
    const QString& statusSymbol() const { return statusSymbol_; }
    CompatibleGlassButton* revealButton() const { return reveal_; }
    CompatibleGlassButton* primaryButton() const { return primary_; }
    CompatibleGlassButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    std::shared_ptr<ArchiveModel> model_;
    ModelBinding binding_;
    QLabel* statusIcon_;
    MiddleElidedLabel* status_;
    QString statusSymbol_;
    CompatibleGlassButton* reveal_;
    Spinner* spinner_;
    CompatibleGlassButton* cancel_;
    CompatibleGlassButton* primary_;
};

} // namespace loomia
