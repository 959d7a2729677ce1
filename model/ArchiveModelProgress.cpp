// Values ArchiveModel derives for the progress windows.
#include "model/ArchiveModel.h"

#include <algorithm>
#include <cmath>

namespace loomia {

// The first state that matches sets the height. A wrong-password question gives the tallest
// window, then any password question, then an error shown after the run, then a running job, and
// the idle window is the smallest.
double ArchiveModel::compactHeight() const {
    if (passwordRequired && passwordWasWrong) {
        return 338;
    }
    if (passwordRequired) {
        return 318;
    }
    if (error.get() && !busy) {
        return 306;
    }
    if (busy) {
        return 220;
    }
    return 174;
}

// Until the engine reports an entry count, this returns a translated note. Once it does, 3 done of
// 10 gives "3 of 10 entries" in English and the German form in every other language.
std::string ArchiveModel::progressDetail() const {
    if (expectedEntries <= 0) {
        return tr("Fortschritt wird vom Archivwerkzeug ermittelt.");
    }
    const std::string done = std::to_string(completedEntries.get());
    const std::string total = std::to_string(expectedEntries.get());
    if (language.get() == "en") {
        return done + " of " + total + " entries";
    }
    return done + " von " + total + " Einträgen";
}

// Gives no estimate until more than 2 % of the job is done and at least 5 seconds have passed,
// because very early fractions give wild numbers.
std::optional<std::string> ArchiveModel::remainingTime(TimePoint now) const {
    if (!busy || passwordRequired || !jobStartedAt.get() || !jobFraction.get()) {
        return std::nullopt;
    }
    const double done = *jobFraction.get();
    if (!(done > 0.02 && done < 1.0)) {
        return std::nullopt;
    }
    const double elapsed = std::chrono::duration<double>(now - *jobStartedAt.get()).count();
    if (!(elapsed >= 5.0)) {
        return std::nullopt;
    }
    // Linear: the rest takes as long per unit as the part done so far.
    const double rest = std::min(std::trunc(elapsed / done - elapsed), 86'400.0);
    // Example: 10 s elapsed at 0.25 done gives 40 − 10 = 30 s left. The result is capped at one
    // day, and anything under 2 s is shown as 1 s.
    const std::int64_t seconds = rest < 2 ? 1 : static_cast<std::int64_t>(rest);
    // Integer division splits the time, so 90 s becomes 1m 30s.
    const std::string minutes = std::to_string(seconds / 60);
    const std::string remainder = std::to_string(seconds % 60);
    if (language.get() == "en") {
        return "About " + minutes + "m " + remainder + "s remaining";
    }
    return "Noch ca. " + minutes + " Min. " + remainder + " Sek.";
}

// There are no follow-up actions after a failure or a cancel. Otherwise the pack or unpack
// preferences decide what happens, and every other mode gets none.
ArchiveCompletionActions ArchiveModel::completionActions(bool succeeded) const {
    if (!succeeded || cancelled_) {
        return {};
    }
    switch (mode.get()) {
    case Mode::pack:
        return {.reveal = revealAfterPacking, .openWindow = openAfterPacking, .quit = closeAfterPacking};
    case Mode::unpack:
        return {
            .reveal = revealAfterUnpacking, .openWindow = openAfterUnpacking, .quit = closeAfterUnpacking};
    default:
        return {};
    }
}

} // namespace loomia
