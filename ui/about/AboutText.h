#pragma once

#include <QString>

#include <string_view>

namespace loomia {

class ArchiveModel;

// The one place the about page and the credits take their texts from: the
// model's table, so a later layer of this desktop's words applies to all of
// them at once.
QString aboutText(const ArchiveModel& model, std::string_view german);

} // namespace loomia
