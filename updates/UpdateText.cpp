#include "updates/UpdateText.h"

#include "model/OrbProduct.h"
#include "platform/SettingsStore.h"

namespace loomia {

QString updateText(const SettingsStore& settings, const QString& german, const QString& english) {
    return settings.string(OrbProduct::languageKey) == "en" ? english : german;
}

} // namespace loomia
