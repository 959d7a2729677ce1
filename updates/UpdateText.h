#pragma once

#include <QString>

namespace loomia {

class SettingsStore;

// The update windows' language rule, read at the moment a text is built:
// the interface-language setting exactly "en" gives the English text, any
// other value or none the German one.  The update windows and the update
// controller's busy error both choose through this.
QString updateText(const SettingsStore& settings, const QString& german, const QString& english);

} // namespace loomia
