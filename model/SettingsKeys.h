#pragma once

#include <string_view>

namespace loomia {

// Every setting the application stores, with the value it has while the
// store holds none: the one place to look a key up.  The updater's own
// keys (automatic checks, skipped and postponed releases, launch count)
// belong to its module and live in updates/framework/Updater.h.
namespace SettingsKeys {

struct Flag {
    std::string_view key;
    bool fallback;
};

// Completion actions per mode (an open flag reads false while its close
// flag is on).
inline constexpr Flag trashAfterPacking{"trashAfterPacking", false};
inline constexpr Flag trashAfterUnpacking{"trashAfterUnpacking", false};
inline constexpr Flag revealAfterPacking{"revealAfterPacking", false};
inline constexpr Flag revealAfterUnpacking{"revealAfterUnpacking", false};
inline constexpr Flag openAfterPacking{"openAfterPacking", false};
inline constexpr Flag openAfterUnpacking{"openAfterUnpacking", false};
inline constexpr Flag closeAfterPacking{"closeAfterPacking", false};
inline constexpr Flag closeAfterUnpacking{"closeAfterUnpacking", false};
// The tray icon.
inline constexpr Flag showMenuBar{"showMenuBar", true};

// "de" or "en"; anything else reads as "de".
inline constexpr std::string_view interfaceLanguage = "interfaceLanguage";
inline constexpr std::string_view interfaceLanguageFallback = "de";

// The saved destination folders (absolute paths; none while unset).  The
// pack folder was stored under the older key once and moves on reading.
inline constexpr std::string_view packDestinationPath = "packDestinationPath";
inline constexpr std::string_view unpackDestinationPath = "unpackDestinationPath";
inline constexpr std::string_view olderPackDestinationPath = "destinationPath";

} // namespace SettingsKeys

} // namespace loomia
