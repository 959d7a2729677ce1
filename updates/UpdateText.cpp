/*
 * Looks up a German source text for the stored interface language, passing an unset language as an
 * empty string.
 */
#include "updates/UpdateText.h"

#include "model/ShownText.h"

#include "model/OrbProduct.h"
#include "platform/SettingsStore.h"

namespace loomia {

QString updateText(const SettingsStore& settings, std::string_view german) {
    return QString::fromStdString(shownText(german, settings.string(OrbProduct::languageKey).value_or("")));
}

} // namespace loomia
