#pragma once

#include <QString>

#include <string_view>

namespace loomia {

class SettingsStore;

// A text of the update windows in the language of the interface-language
// setting, read at the moment the text is built (exactly "en" gives
// English, any other value or none German), through the one text layer.
// The update windows and the update controller's busy error both take
// their texts from here.
QString updateText(const SettingsStore& settings, std::string_view german);

} // namespace loomia
