/*
 * Swaps German table texts that name the other desktop's places for the wording shown on this one.
 * Two compile-time tables hold the rows: `wordings`, which platformWordings() hands out whole, and
 * `lineWordings`, which only platformWording() can find. A lookup compares a German key with each
 * row's `german` field, in `wordings` first and then in `lineWordings`, and returns the first row
 * that matches. Every returned pointer or span refers to static constexpr storage, so it stays
 * valid for the whole program and needs no copying or freeing. Each row carries its German
 * replacement; its English replacement may be empty.
 */
#include "model/PlatformWords.h"

#include <array>

namespace loomia {

namespace {

// The menu bar is the system tray here (in German: the Infobereich), login
// items are the autostart folder, Finder is the file manager, Programme and
// the Dock are the application menu and the taskbar, the Mac is the computer,
// the system settings are the desktop's settings (access to a place is its
// permissions), and the File menu is called "Datei".
// clang-format off
constexpr std::array<PlatformWording, 27> wordings{{
    {"Beim automatischen Schließen bleiben das Menüleisten-Symbol und Loomia im Hintergrund aktiv. Über Beenden wird die App vollständig geschlossen.",
     "Beim automatischen Schließen bleiben das Symbol im Infobereich und Loomia im Hintergrund aktiv. Über Beenden wird die App vollständig geschlossen.",
     "When closing automatically, Loomia and its tray icon stay active in the background. Choose Quit to exit the app completely."},
    {"Der Anmeldestart konnte nicht geändert werden. Bitte unter Anmeldeobjekte prüfen.",
     "Der Anmeldestart konnte nicht geändert werden. Bitte den Autostart-Ordner prüfen.",
     ""},
    {"Anmeldeobjekte öffnen",
     "Autostart-Ordner öffnen",
     ""},
    {"Menüleiste",
     "Infobereich",
     "System Tray"},
    {"Menüleisten-Symbol anzeigen",
     "Symbol im Infobereich anzeigen",
     "Show tray icon"},
    // The tray icon is an archive box, not the letters RAR.
    {"Das RAR-Symbol öffnet Packen, Entpacken und Beenden. Wenn das Symbol sichtbar ist, bleibt Loomia nach dem Schließen des Hauptfensters erreichbar.",
     "Das Symbol im Infobereich öffnet Packen, Entpacken und Beenden. Wenn das Symbol sichtbar ist, bleibt Loomia nach dem Schließen des Hauptfensters erreichbar.",
     "The tray icon offers Pack, Extract and Quit. When the icon is visible, Loomia remains available after closing the main window."},
    {"Packen und Entpacken direkt aus der Menüleiste öffnen.",
     "Packen und Entpacken direkt aus dem Infobereich öffnen.",
     "Open packing and extraction directly from the system tray."},
    {"Ohne Symbol öffnest du Loomia weiterhin aus Programme oder dem Dock. Beenden beendet die App vollständig.",
     "Ohne Symbol öffnest du Loomia weiterhin aus dem Anwendungsmenü oder der Taskleiste. Beenden beendet die App vollständig.",
     "With the icon hidden, open Loomia from the application menu or the taskbar. Quit exits the app completely."},
    {"Packen und Entpacken haben getrennt gespeicherte Abschlussoptionen: Papierkorb, Finder, Hauptfenster und App schließen. Mehrere Archive laufen nacheinander; Status und Fehler bleiben in der Warteschlange sichtbar. Das Fortschrittsfenster zeigt verfügbare Dateidetails und eine geschätzte Restzeit. Dateien und Ordner lassen sich aus der Inhaltsansicht direkt in einen Finder-Ordner ziehen.",
     "Packen und Entpacken haben getrennt gespeicherte Abschlussoptionen: Papierkorb, Dateimanager, Hauptfenster und App schließen. Mehrere Archive laufen nacheinander; Status und Fehler bleiben in der Warteschlange sichtbar. Das Fortschrittsfenster zeigt verfügbare Dateidetails und eine geschätzte Restzeit. Dateien und Ordner lassen sich aus der Inhaltsansicht direkt in einen Ordner des Dateimanagers ziehen.",
     ""},
    {"Beim Herausziehen wird das Archiv zunächst in einem privaten temporären Ordner entpackt. Danach wird nur der gewählte Eintrag an den Finder übergeben. Temporäre Daten werden anschließend entfernt; das Originalarchiv bleibt erhalten.",
     "Beim Herausziehen wird das Archiv zunächst in einem privaten temporären Ordner entpackt. Danach wird nur der gewählte Eintrag an den Dateimanager übergeben. Temporäre Daten werden anschließend entfernt; das Originalarchiv bleibt erhalten.",
     ""},
    {"Ergebnis im Finder anzeigen",
     "Ergebnis im Dateimanager anzeigen",
     ""},
    {"In einen Finder-Ordner ziehen, um diesen Eintrag zu entpacken.",
     "In einen Ordner des Dateimanagers ziehen, um diesen Eintrag zu entpacken.",
     ""},
    {"Ordner per Doppelklick oder über den Pfeil öffnen. Dateien oder Ordner auf den Desktop oder in einen Finder-Ordner ziehen, um sie zu entpacken.",
     "Ordner per Doppelklick oder über den Pfeil öffnen. Dateien oder Ordner auf den Desktop oder in einen Ordner des Dateimanagers ziehen, um sie zu entpacken.",
     ""},
    {"Beim Packen und Entpacken zeigt ein eigenes Fortschrittsfenster den aktuellen Stand. Nach Abschluss lässt sich das Ergebnis im Finder anzeigen oder das App-Fenster wieder öffnen. Auf Wunsch landen die Originale nach erfolgreichem Packen und die Archive nach erfolgreichem Entpacken im Papierkorb.",
     "Beim Packen und Entpacken zeigt ein eigenes Fortschrittsfenster den aktuellen Stand. Nach Abschluss lässt sich das Ergebnis im Dateimanager anzeigen oder das App-Fenster wieder öffnen. Auf Wunsch landen die Originale nach erfolgreichem Packen und die Archive nach erfolgreichem Entpacken im Papierkorb.",
     ""},
    {"Prüfe die Freigabe für Loomia unter Dateien und Ordner. Starte den Vorgang danach erneut.",
     "Prüfe die Zugriffsrechte dieses Speicherorts für Loomia. Starte den Vorgang danach erneut.",
     ""},
    {"Finder konnte die Ausgabedatei nicht anzeigen.",
     "Der Dateimanager konnte die Ausgabedatei nicht anzeigen.",
     ""},
    {"Im Finder zeigen",
     "Im Dateimanager zeigen",
     ""},
    {"macOS-Systemprogramme",
     "Linux-Systemprogramme",
     "Linux system tools"},
    // DMG, XIP and Apple Archive are read by tools of Loomia's own here
    // (the credits' Loomia row names them); the system's TAR reads the rest.
    {"ZIP, JAR, WAR, IPA, APK, APPX, XPI, TAR, PAX, CPIO, CPGZ, SPK, DMG, XIP, Apple-AAR; TAR-Inhalte komprimierter Archive",
     "ZIP, JAR, WAR, IPA, APK, APPX, XPI, TAR, PAX, CPIO, CPGZ, SPK; TAR-Inhalte komprimierter Archive",
     "ZIP, JAR, WAR, IPA, APK, APPX, XPI, TAR, PAX, CPIO, CPGZ, SPK; TAR contents of compressed archives"},
    {"Bestandteil von macOS · Lizenzbedingungen der Systemkomponenten",
     "Bestandteil des Linux-Systems · Lizenzbedingungen der Systemkomponenten",
     "Included with the Linux system · license terms of the system components"},
    // XIP archives are unpacked without the other system's signature check.
    {"WPRESS: klassische unverschlüsselte Backups. IS3: InstallShield 3. SPK: unverschlüsselte TAR-Pakete. XIP: macOS prüft die Signatur. CPT: Entpacken und Prüfen; Inhaltsliste noch nicht verfügbar. Unterstützung einzelner Varianten hängt vom jeweiligen Format ab.",
     "WPRESS: klassische unverschlüsselte Backups. IS3: InstallShield 3. SPK: unverschlüsselte TAR-Pakete. XIP: die Signatur wird nicht geprüft. CPT: Entpacken und Prüfen; Inhaltsliste noch nicht verfügbar. Unterstützung einzelner Varianten hängt vom jeweiligen Format ab.",
     "WPRESS: classic unencrypted backups. IS3: InstallShield 3. SPK: unencrypted TAR packages. XIP: the signature is not checked. CPT: extraction and verification; listing is not yet available. Support for individual variants depends on the format."},
    {"Bitte den Anmeldestart in den Systemeinstellungen erlauben.",
     "Bitte den Anmeldestart in den Einstellungen der Arbeitsumgebung erlauben.",
     "Please allow launch at login in the desktop settings."},
    {"Kein Zugriff auf Dateien oder Ordner. Bitte die Freigabe für Loomia in den Systemeinstellungen prüfen.",
     "Kein Zugriff auf Dateien oder Ordner. Bitte die Zugriffsrechte dieses Speicherorts für Loomia prüfen.",
     "No access to files or folders. Please check the permissions of this location for Loomia."},
    {"Systemeinstellungen öffnen",
     "Einstellungen der Arbeitsumgebung öffnen",
     "Open desktop settings"},
    {"Ablage",
     "Datei",
     ""},
    {"Lokal auf deinem Mac",
     "Lokal auf deinem Computer",
     "Locally on your computer"},
    {"Loomia ist eine lokale Archiv-App für macOS. Erstelle, entpacke und prüfe Archive in zahlreichen Formaten – mit Passwortschutz, geteilten Archiven und einem gespeicherten Zielordner.",
     "Loomia ist eine lokale Archiv-App für Linux. Erstelle, entpacke und prüfe Archive in zahlreichen Formaten – mit Passwortschutz, geteilten Archiven und einem gespeicherten Zielordner.",
     "Loomia is a local archive app for Linux. Create, extract and verify archives in many formats, with password protection, split archives and a saved destination folder."},
}};
// clang-format on

// Lines that pass through the table without a row of their own: the
// computer's make, the names of the window buttons this desktop draws (the
// table names only closing), and in the credits what Loomia's own tools
// read here and what IS3 archives are decoded with.
constexpr std::array<PlatformWording, 5> lineWordings{{
    {"Intel & Apple Silicon", "x86-64 & ARM64", "x86-64 & ARM64"},
    {"WPRESS", "WPRESS, DMG, XIP, Apple-AAR", "WPRESS, DMG, XIP, Apple AAR"},
    {"unshieldv3 / blast", "unshieldv3 / libdynamite", "unshieldv3 / libdynamite"},
    {"Minimieren", "Minimieren", "Minimize"},
    {"Maximieren", "Maximieren", "Maximize"},
}};

} // namespace

// Exposes only the 27 rows of `wordings`. A caller walking this span never meets the 5 rows of
// `lineWordings`, whose keys are reached only by passing them to platformWording(). The span views
// the static array directly, so nothing is copied and it can be held for as long as the program
// runs.
std::span<const PlatformWording> platformWordings() {
    return wordings;
}

// A linear search over at most 27 + 5 = 32 rows per call, with no index or cache. The result
// points into one of the static tables, so the caller may keep it but must not free it. Because
// rows are matched by their whole German text, long paragraphs are looked up by the full paragraph
// and not by a fragment of it.
const PlatformWording* platformWording(std::string_view german) {
    // The braced list of two spans fixes the search order: table rows first, then line rows. The
    // spans are non-owning views of the static arrays, and the initializer list they sit in lives
    // until the outer loop ends, so iterating it is sound. If the same German key ever stood in
    // both arrays, the row in `wordings` would be returned and the other would never be reached.
    for (const auto& list :
         {std::span<const PlatformWording>(wordings), std::span<const PlatformWording>(lineWordings)}) {
        for (const PlatformWording& wording : list) {
            // Exact, byte-for-byte comparison, with no trimming, case folding or Unicode
            // normalisation. A key with a trailing space, or with an umlaut composed differently
            // from the table's, therefore finds no row. Example: "Ablage" matches the row whose
            // shownGerman is "Datei" and whose shownEnglish is empty, so the table's English
            // stays. Asking for "Datei" itself returns null, because it is not a German key of any
            // row.
            if (wording.german == german) {
                // The first match ends the whole search, including the outer loop over both
                // arrays.
                return &wording;
            }
        }
    }
    // Reached for any key found in neither array. This includes an empty `german`, because every
    // row of both arrays has a non-empty German key.
    return nullptr;
}

} // namespace loomia
