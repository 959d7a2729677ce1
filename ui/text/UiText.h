#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace loomia {

class ArchiveModel;

// The texts the interface shows.  The model's table turns a German key into
// the interface language; on top of it, texts that name places of another
// desktop (its menu bar, Dock, Finder, login items, the computer's make)
// show the words of this desktop, in German and in English.  The German
// keys stay what the model and the views pass around.  Every view takes its
// texts from here, never from the table directly.
class UiText {
public:
    UiText() = delete;

    // `german` in the model's interface language, with this desktop's words.
    static QString tr(const ArchiveModel& model, std::string_view german);
    // The same for a language identifier ("en" is English, anything else
    // German).  Each line of a text of several lines is shown on its own.
    static std::string text(std::string_view german, std::string_view language);
    // The model's error (German, or already translated) as the interface
    // shows it; empty without an error.  Names quoted in it show their
    // control and bidirectional formatting characters as escapes.
    static QString errorMessage(const ArchiveModel& model);
    // A message of the engine or the model (a queue item's), translated and
    // shown as errorMessage shows the error.
    static QString shownText(const ArchiveModel& model, std::string_view message);
};

} // namespace loomia
