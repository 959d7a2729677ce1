#pragma once

#include "platform/AlertPresenter.h"

#include <functional>
#include <memory>
#include <string>

namespace loomia {

class ArchiveModel;

// What happens when extracting a dragged entry fails: the model's error
// takes the message, and an alert says that extraction was interrupted.
// Holds the model weakly: a drag may outlive the window it started in.
std::function<void(const std::string& message)>
dragFailureHandler(std::weak_ptr<ArchiveModel> model, std::function<void(const AlertContent&)> showAlert);

} // namespace loomia
