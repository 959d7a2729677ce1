#pragma once

#include "platform/AlertPresenter.h"

#include <QPointer>
#include <QWidget>

class QMessageBox;

namespace loomia {

// A window-modal QMessageBox on the active window (else the given main
// window), opened with open() so the event loop keeps running.
class QtAlertPresenter : public AlertPresenter {
public:
    explicit QtAlertPresenter(QWidget* mainWindow = nullptr) : mainWindow_(mainWindow) {}
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    bool hasWindow() const override;
    bool windowShowsSheet() const override;
    void present(const AlertContent& content, std::function<void(bool confirmed)> finished) override;

private:
    QWidget* window() const;
    QPointer<QWidget> mainWindow_;
};

} // namespace loomia
