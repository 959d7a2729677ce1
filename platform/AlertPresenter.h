#pragma once

#include <functional>
#include <string>

namespace loomia {

struct AlertContent {
    std::string message;
    std::string informative;
    std::string confirmButton;
    std::string cancelButton;
};

// Shows an alert attached to the application's front window (window-modal,
// not blocking the event loop).
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // A window to attach to exists (the active one, else the main window).
    virtual bool hasWindow() const = 0;
    // That window already shows an attached dialog.
    virtual bool windowShowsSheet() const = 0;
    // `finished` runs once, on the main thread, with true for the confirm button.
    virtual void present(const AlertContent& content, std::function<void(bool confirmed)> finished) = 0;
};

} // namespace loomia
