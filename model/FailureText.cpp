/*
 * Picks a failure's display text by its dynamic type, most specific first: an ArchiveFailure's
 * message, then a system error code's description, otherwise what().
 */
#include "model/FailureText.h"

#include "engine/ArchiveFailure.h"

#include <system_error>

namespace loomia {

std::string failureText(const std::exception& failure) {
    if (const auto* archive = dynamic_cast<const ArchiveFailure*>(&failure)) {
        return archive->message();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure)) {
        return system->code().message();
    }
    return failure.what();
}

} // namespace loomia
