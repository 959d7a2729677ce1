#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace loomia {

class ArchiveModel;

// The main window's one error display: a window-modal notice for the
// model's error, held back while the compact window shows it instead.
// Dismissing it clears the error.
class ErrorAlert final : public QObject {
    Q_OBJECT
public:
    ErrorAlert(std::shared_ptr<ArchiveModel> model, QWidget* window);

    // Opens or closes the notice to match the model.
    void update();
    QMessageBox* box() const { return box_; }

    // The error in the interface language, with the RAR tools' names
    // replaced by neutral words in any letter case.
    static QString message(const ArchiveModel& model);

private:
    std::shared_ptr<ArchiveModel> model_;
    QWidget* window_;
    QPointer<QMessageBox> box_;
};

} // namespace loomia
