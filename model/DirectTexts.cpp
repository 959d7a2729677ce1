/*
 * Holds a fixed table of German and English text pairs and offers it in two ways: the whole table
 * as a read-only span, and a lookup of one pair by its exact German form. The table sits in an
 * anonymous namespace, so these two functions are the only way other code reaches it. Nothing is
 * allocated. The span and the returned pointer both point into the static constexpr array, which
 * lives for the whole program, so callers may keep either of them for as long as they like.
 */
#include "model/DirectTexts.h"

#include <array>

namespace loomia {

namespace {

// clang-format off
constexpr std::array<DirectText, 46> texts{{
    // The counts and sizes of the drop zone, the compact window and the
    // contents browser.
    {"Element ausgewählt", "item selected"},
    {"Elemente ausgewählt", "items selected"},
    {"Archivgröße: ", "Archive size: "},
    {"Archiv %1 von %2", "Archive %1 of %2"},
    {"%1 Dateien", "%1 files"},
    // The update windows, the about page's update card and the update
    // controller's refusal while a job runs.
    {"Weitere Informationen",
     "More information"},
    {"Installieren",
     "Install"},
    {"Später erinnern",
     "Remind me later"},
    {"Version überspringen",
     "Skip version"},
    {"Ein Update ist verfügbar",
     "An update is available"},
    {"Automatisch nach Updates suchen?",
     "Check for updates automatically?"},
    {"Du entscheidest weiterhin, wann ein Update installiert wird.",
     "You still choose when to install an update."},
    {"Erlauben",
     "Allow"},
    {"Nicht jetzt",
     "Not now"},
    {"Updates werden gesucht …",
     "Checking for updates…"},
    {"Die Versionshinweise konnten nicht geladen werden.",
     "The release notes could not be loaded."},
    {"Du verwendest",
     "You’re using"},
    {"Alles aktuell!",
     "You’re up to date!"},
    {"Die aktuelle Version ist",
     "The current version is"},
    {"Du verwendest sie bereits – ein Update ist nicht nötig.",
     "You’re already using it, so there’s nothing to update."},
    {"Deine Version ist bereits neuer als die aktuell angebotene. Ein Update ist nicht nötig.",
     "Your version is already newer than the one currently offered. There’s nothing to update."},
    {"Kein kompatibles Update",
     "No compatible update"},
    {"Die angebotene Version passt leider nicht zu diesem Computer oder seinem System.",
     "Unfortunately, the available update isn’t compatible with this computer or its system."},
    {"Kein neues Update",
     "No new update"},
    {"Zurzeit ist kein neueres Update für deinen Computer verfügbar.",
     "There’s currently no newer update available for your computer."},
    {"Bitte den laufenden Vorgang abschließen und danach erneut nach Updates suchen.",
     "Please finish the current operation, then check for updates again."},
    {"Das Update konnte nicht sicher geprüft werden und wurde nicht installiert. Bitte später erneut versuchen.",
     "The update could not be securely verified and was not installed. Please try again later."},
    {"Bitte die App vollständig beenden, ihren Installationsordner beschreibbar machen und sie danach erneut starten.",
     "Please quit the app, make its install folder writable, then launch it again."},
    {"Das Update konnte nicht abgeschlossen werden. Bitte Internetverbindung und Installationsordner prüfen und erneut versuchen.",
     "The update could not be completed. Please check your connection and the install folder, then try again."},
    {"Updates werden hier nicht installiert, weil auch andere Benutzer den Ordner ändern können, in dem die App installiert ist. Bitte die App in einen Ordner verschieben, den nur du ändern kannst.",
     "Updates aren’t installed here because other users can change the folder the app is installed in. Please move the app to a folder only you can change."},
    {"Für das Update ist nicht genug Speicherplatz frei. Bitte Platz schaffen und erneut versuchen.",
     "There isn’t enough free space for the update. Please free up some space and try again."},
    {"Aktualisierung nicht möglich",
     "Unable to update"},
    {"Update wird geladen …",
     "Downloading update…"},
    {"Update wird vorbereitet …",
     "Preparing update…"},
    {"Die heruntergeladene Datei wird geprüft und entpackt.",
     "The downloaded file is being verified and extracted."},
    {"Bereit zur Installation",
     "Ready to install"},
    {"Die App wird für das Update beendet und danach wieder geöffnet. Deine Einstellungen bleiben erhalten.",
     "The app will quit for the update and reopen afterwards. Your settings are kept."},
    {"Installieren und neu starten",
     "Install and relaunch"},
    {"App beenden und fortfahren",
     "Quit app and continue"},
    {"Update wird installiert …",
     "Installing update…"},
    {"Bitte einen Moment warten.",
     "Please wait a moment."},
    {"Installiert: Version ",
     "Installed: version "},
    {"Automatisch nach Updates suchen",
     "Automatically check for updates"},
    {"Nach Updates suchen …",
     "Check for Updates…"},
    {"Du entscheidest, wann ein Update installiert wird. Deine Einstellungen bleiben dabei erhalten.",
     "You choose when to install an update. Your settings are kept across the update."},
    {"Bitte den laufenden Vorgang abschließen.",
     "Please finish the current operation."},
}};
// clang-format on

} // namespace

// The span converts implicitly from the array and covers it in its declared order. A caller
// walking it sees the pairs in the same groups as the table's comments: the counts and sizes
// first, then the update texts.
std::span<const DirectText> directTexts() {
    return texts;
}

// Compares whole strings byte for byte, so a key must match exactly, including trailing spaces
// such as the one after the archive-size label and typographic characters such as the ellipsis or
// the dash. Each call scans from the start of the table. If two entries shared a German form, the
// first one in table order would be returned.
const DirectText* directText(std::string_view german) {
    for (const DirectText& text : texts) {
        if (text.german == german) {
            // The address points into static storage, so it stays valid for the program's life and
            // needs no ownership handling by the caller.
            return &text;
        }
    }
    // Null means the key is not a direct text, including any key with a small difference in
    // spelling or punctuation. Callers must check for null before reading the English form.
    return nullptr;
}

} // namespace loomia
