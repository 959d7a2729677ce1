#pragma once

#include "platform/AlertPresenter.h"

#include <functional>
#include <memory>
#include <string>

namespace loomia {

class ArchiveModel;

// What happens when extracting a dragged entry fails: one alert says that
// extraction was interrupted and why.  showAlert shows it and says whether
// it could (the browser the drag began in may be gone); when it could not,
// the model's error takes the message, which the main window shows.  Never
// both: the main window shows the model's error as an alert of its own.
// Holds the model weakly: a drag may outlive the window it started in.
std::function<void(const std::string& message)>
dragFailureHandler(std::weak_ptr<ArchiveModel> model, std::function<bool(const AlertContent&)> showAlert);

} // namespace loomia
